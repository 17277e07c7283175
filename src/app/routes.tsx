import { Suspense, useEffect, type ComponentType } from "react";
import { Navigate, useLocation } from "react-router";
import { afterFirstPaint } from "../lib/afterFirstPaint";
import { WelcomeScreen } from "../screens/welcome/WelcomeScreen";
import { AppLayout } from "./AppLayout";
import { Path } from "./navigation";
import { screenChunk } from "./screenChunk";

export { Path, useNavigationState, type NavigationState } from "./navigation";

// The first paint needs the welcome screen alone; every other screen is a chunk of its own.
const laterScreens = {
  dashboard: screenChunk(() =>
    import("../screens/dashboard/DashboardScreen").then((chunk) => chunk.DashboardScreen),
  ),
  scanning: screenChunk(() =>
    import("../screens/scanning/ScanningScreen").then((chunk) => chunk.ScanningScreen),
  ),
  scanResults: screenChunk(() =>
    import("../screens/scanResults/ScanResultsScreen").then((chunk) => chunk.ScanResultsScreen),
  ),
  compressing: screenChunk(() =>
    import("../screens/compressing/CompressingScreen").then((chunk) => chunk.CompressingScreen),
  ),
  results: screenChunk(() =>
    import("../screens/results/ResultsScreen").then((chunk) => chunk.ResultsScreen),
  ),
};

interface RouteEntry {
  path: string;
  Screen: ComponentType;
  /** A public screen is shown by itself, every other one inside AppLayout. */
  public: boolean;
}

export const routeTable: readonly RouteEntry[] = [
  { path: Path.welcome, Screen: WelcomeScreen, public: true },
  { path: Path.dashboard, Screen: laterScreens.dashboard.Screen, public: false },
  { path: Path.scanning, Screen: laterScreens.scanning.Screen, public: false },
  { path: Path.scanResults, Screen: laterScreens.scanResults.Screen, public: false },
  { path: Path.compressing, Screen: laterScreens.compressing.Screen, public: false },
  { path: Path.results, Screen: laterScreens.results.Screen, public: false },
];

/** Loads every other screen's chunk once the first screen has painted, before it is asked for. */
function useLaterScreensAfterFirstPaint(): void {
  useEffect(() => {
    void afterFirstPaint().then(() => {
      for (const chunk of Object.values(laterScreens)) void chunk.load();
    });
  }, []);
}

/** The screen of the current path, matched exactly; any other path is replaced by "/". */
export function AppRoutes() {
  useLaterScreensAfterFirstPaint();
  const { pathname } = useLocation();
  const entry = routeTable.find((route) => route.path === pathname);
  if (entry === undefined) return <Navigate to={Path.welcome} replace />;
  const { Screen } = entry;
  if (entry.public) return <Screen />;
  return (
    <AppLayout>
      <Suspense>
        <Screen />
      </Suspense>
    </AppLayout>
  );
}
