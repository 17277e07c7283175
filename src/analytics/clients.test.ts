import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Cloud } from "./cloud";
import { APP_VERSION } from "./events";
import type { ProductAnalytics } from "./productAnalytics";

// A build with both clients' settings: the clients load once the page has painted.

let paint: () => void = () => undefined;
let firstPaint: Promise<void>;
vi.mock("../lib/afterFirstPaint", () => ({ afterFirstPaint: () => firstPaint }));

const product: ProductAnalytics = {
  capture: vi.fn(),
  setPersonProperties: vi.fn(),
  register: vi.fn(),
};
const cloud: Cloud = { logEvent: vi.fn(), readDocument: vi.fn() };
const startProductAnalytics = vi.fn(() => product);
const startCloud = vi.fn(() => cloud);
vi.mock("./productAnalytics", () => ({ startProductAnalytics }));
vi.mock("./cloud", () => ({ startCloud }));

const configured = {
  VITE_POSTHOG_KEY: "phc_key",
  VITE_POSTHOG_HOST: "https://eu.i.example.com",
  VITE_FIREBASE_API_KEY: "AIzaKey",
  VITE_FIREBASE_AUTH_DOMAIN: "pelquin.example.com",
  VITE_FIREBASE_PROJECT_ID: "pelquin",
  VITE_FIREBASE_STORAGE_BUCKET: "pelquin.example.com",
  VITE_FIREBASE_MESSAGING_SENDER_ID: "1234",
  VITE_FIREBASE_APP_ID: "1:1234:web:ab",
  VITE_FIREBASE_MEASUREMENT_ID: "G-AB",
};

/** The page's modules, loaded afresh under the configured settings. */
async function loadPage() {
  for (const [name, value] of Object.entries(configured)) vi.stubEnv(name, value);
  firstPaint = new Promise((resolve) => (paint = resolve));
  vi.resetModules();
  const { trackEvent } = await import("./trackEvent");
  const clients = await import("./clients");
  return { trackEvent, clients };
}

/** Lets the page paint and the loaded clients start. */
async function painted() {
  paint();
  await vi.waitFor(() => expect(startCloud).toHaveBeenCalled());
  await vi.waitFor(() => expect(startProductAnalytics).toHaveBeenCalled());
}

const names = (sink: unknown) => vi.mocked(sink as (name: string) => void).mock.calls.map(([n]) => n);

describe("a configured build", () => {
  beforeEach(() => vi.clearAllMocks());
  afterEach(() => vi.unstubAllEnvs());

  it("starts the clients only after the first paint, with their settings", async () => {
    const { clients } = await loadPage();
    await Promise.resolve();
    expect(startProductAnalytics).not.toHaveBeenCalled();
    expect(startCloud).not.toHaveBeenCalled();
    await painted();
    expect(startProductAnalytics).toHaveBeenCalledWith({
      key: "phc_key",
      host: "https://eu.i.example.com",
    });
    expect(startCloud).toHaveBeenCalledWith(expect.objectContaining({ apiKey: "AIzaKey" }));
    expect(await clients.cloud).toBe(cloud);
  });

  it("sends the events and properties given before the clients were ready, in order, then the later ones", async () => {
    const { trackEvent, clients } = await loadPage();
    clients.productAnalyticsClient.setPersonProperties({ app_version: "0.10.0" });
    clients.productAnalyticsClient.register({ os: "Linux" });
    trackEvent("APP_UPDATED", { previous_version: "0.9.0" });
    trackEvent("SCAN_START");
    expect(product.capture).not.toHaveBeenCalled();

    await painted();
    trackEvent("SCAN_DONE");
    await vi.waitFor(() => expect(names(product.capture)).toHaveLength(3));
    for (const sink of [product.capture, cloud.logEvent]) {
      expect(names(sink)).toEqual(["APP_UPDATED", "SCAN_START", "SCAN_DONE"]);
    }
    expect(vi.mocked(product.capture).mock.calls[0]?.[1]).toMatchObject({
      previous_version: "0.9.0",
      m_app_version: APP_VERSION,
    });
    expect(product.setPersonProperties).toHaveBeenCalledWith({ app_version: "0.10.0" });
    expect(product.register).toHaveBeenCalledWith({ os: "Linux" });
  });
});
