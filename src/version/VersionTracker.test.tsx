import { render } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AnalyticsProvider } from "../analytics";
import { productAnalyticsClient } from "../analytics/clients";
import { trackEvent } from "../analytics/trackEvent";
import { osName } from "../lib/osName";
import { VersionTracker } from "./VersionTracker";

vi.mock("../analytics/trackEvent", () => ({ trackEvent: vi.fn() }));
// The running version that the cases are written against, whatever package.json holds.
vi.mock("../analytics/events", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../analytics/events")>()),
  APP_VERSION: "0.10.0",
}));

const log: unknown[][] = [];

beforeEach(() => {
  log.length = 0;
  localStorage.clear();
  vi.spyOn(productAnalyticsClient, "setPersonProperties").mockImplementation((p) => {
    log.push(["person", p]);
  });
  vi.spyOn(productAnalyticsClient, "register").mockImplementation((p) => {
    log.push(["register", p]);
  });
  vi.mocked(trackEvent).mockImplementation((name, properties) => {
    log.push(["event", name, properties]);
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

function start() {
  return render(
    <StrictMode>
      <AnalyticsProvider>
        <VersionTracker />
      </AnalyticsProvider>
    </StrictMode>,
  );
}

const properties = { app_version: "0.10.0", os: osName() };
const person = ["person", properties];
const register = ["register", properties];
const updated = (from: string) => [
  "event",
  "APP_UPDATED",
  { previous_version: from, new_version: "0.10.0" },
];

describe("VersionTracker", () => {
  it.each<[string, string | null, unknown[][]]>([
    ["a first start", null, [person, register]],
    ["an empty stored version", "", [person, register]],
    ["a start with the same version", "0.10.0", [register]],
    ["a start after an update from 0.9.5", "0.9.5", [person, updated("0.9.5"), register]],
    ["a start after a downgrade", "0.11.0", [person, updated("0.11.0"), register]],
  ])("on %s tells the client once and stores the version", (_, stored, expected) => {
    if (stored !== null) localStorage.setItem("app_version", stored);
    // Strict mode runs the start-up twice in development: the tracker still acts once.
    const { container } = start();
    expect(log).toEqual(expected);
    expect(localStorage.getItem("app_version")).toBe("0.10.0");
    expect(container.innerHTML).toBe("");
  });
});
