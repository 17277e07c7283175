import { act, render, screen } from "@testing-library/react";
import { BrowserRouter } from "react-router";
import { expect, it, vi } from "vitest";
import { AppRoot } from "./AppRoot";

// Which screens' modules the page has imported, and the first paint, held until released.
const seen = vi.hoisted(() => ({
  imported: new Set<string>(),
  paint: () => undefined as void,
  firstPaint: Promise.resolve(),
}));
const recordImport = vi.hoisted(
  () =>
    async (name: string, original: () => Promise<unknown>) => {
      seen.imported.add(name);
      return original();
    },
);
vi.mock("../lib/afterFirstPaint", () => ({ afterFirstPaint: () => seen.firstPaint }));
vi.mock("../screens/dashboard/DashboardScreen", (original) => recordImport("dashboard", original));
vi.mock("../screens/scanning/ScanningScreen", (original) => recordImport("scanning", original));
vi.mock("../screens/scanResults/ScanResultsScreen", (original) =>
  recordImport("scanResults", original),
);
vi.mock("../screens/compressing/CompressingScreen", (original) =>
  recordImport("compressing", original),
);
vi.mock("../screens/results/ResultsScreen", (original) => recordImport("results", original));

it("loads every other screen once the welcome screen has painted, before any navigation", async () => {
  seen.firstPaint = new Promise((resolve) => (seen.paint = resolve));
  window.history.replaceState(null, "", "/");
  render(
    <BrowserRouter>
      <AppRoot />
    </BrowserRouter>,
  );
  expect(await screen.findByRole("heading", { name: "Pelquin" })).toBeTruthy();
  await act(async () => undefined);
  expect([...seen.imported]).toEqual([]);
  await act(async () => seen.paint());
  await vi.waitFor(() =>
    expect([...seen.imported].sort()).toEqual(
      ["compressing", "dashboard", "results", "scanResults", "scanning"],
    ),
  );
  expect(window.location.pathname).toBe("/");
});
