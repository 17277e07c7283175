import type { ComponentType } from "react";
import { Navigate, useLocation } from "react-router";
import {
  CompressingScreen,
  DashboardScreen,
  ResultsScreen,
  ScanningScreen,
  ScanResultsScreen,
  WelcomeScreen,
} from "../screens";
import { AppLayout } from "./AppLayout";
import { Path } from "./navigation";

export { Path, useNavigationState, type NavigationState } from "./navigation";

interface RouteEntry {
  path: string;
  Screen: ComponentType;
  /** A public screen is shown by itself, every other one inside AppLayout. */
  public: boolean;
}

export const routeTable: readonly RouteEntry[] = [
  { path: Path.welcome, Screen: WelcomeScreen, public: true },
  { path: Path.dashboard, Screen: DashboardScreen, public: false },
  { path: Path.scanning, Screen: ScanningScreen, public: false },
  { path: Path.scanResults, Screen: ScanResultsScreen, public: false },
  { path: Path.compressing, Screen: CompressingScreen, public: false },
  { path: Path.results, Screen: ResultsScreen, public: false },
];

/** The screen of the current path, matched exactly; any other path is replaced by "/". */
export function AppRoutes() {
  const { pathname } = useLocation();
  const entry = routeTable.find((route) => route.path === pathname);
  if (entry === undefined) return <Navigate to={Path.welcome} replace />;
  const { Screen } = entry;
  if (entry.public) return <Screen />;
  return (
    <AppLayout>
      <Screen />
    </AppLayout>
  );
}
