import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import packageJson from "../../package.json";
import { sendToCloudAnalytics, sendToProductAnalytics } from "./clients";
import { APP_VERSION, AnalyticsEvent, OS_NAME } from "./events";
import { trackEvent } from "./trackEvent";

vi.mock("./clients", () => ({
  sendToProductAnalytics: vi.fn(),
  sendToCloudAnalytics: vi.fn(),
}));

const product = vi.mocked(sendToProductAnalytics);
const cloud = vi.mocked(sendToCloudAnalytics);

describe("trackEvent", () => {
  beforeEach(() => {
    product.mockReset();
    cloud.mockReset();
  });
  afterEach(() => vi.restoreAllMocks());

  it("without properties sends exactly the version and the OS", () => {
    trackEvent(AnalyticsEvent.SCAN_START);
    expect(product).toHaveBeenCalledWith("SCAN_START", { m_app_version: APP_VERSION, m_os: OS_NAME });
  });

  it("copies the properties, then sets its own two over any of the same name", () => {
    const properties = { path: "/p", size: 3, m_os: "BeOS", m_app_version: "9" };
    trackEvent(AnalyticsEvent.GET_FOLDER_SIZE_DONE, properties);
    const [, sent] = product.mock.calls[0] ?? [];
    expect(sent).toEqual({ path: "/p", size: 3, m_os: OS_NAME, m_app_version: APP_VERSION });
    expect(properties).toEqual({ path: "/p", size: 3, m_os: "BeOS", m_app_version: "9" });
  });

  it("hands the same name and properties to both clients, nested values unchanged", () => {
    const settings = { selected_quality: "great", selected_size: "reduced", selected_speed: "fast" };
    trackEvent(AnalyticsEvent.START_COMPRESSION_CLICKED, { type: "files", settings });
    expect(product.mock.calls).toEqual(cloud.mock.calls);
    expect(cloud.mock.calls[0]?.[1]?.settings).toBe(settings);
  });

  it("never fails towards its caller, and one failing client does not stop the other", () => {
    product.mockImplementation(() => {
      throw new Error("queue full");
    });
    expect(() => trackEvent(AnalyticsEvent.APP_UPDATED)).not.toThrow();
    expect(cloud).toHaveBeenCalledOnce();
  });
});

describe("the event table", () => {
  it("holds the 21 names in order, each equal to its key", () => {
    expect(Object.keys(AnalyticsEvent)).toEqual([
      "SELECT_FOLDER_START",
      "SELECT_FOLDER_DONE",
      "SELECT_FOLDER_ERROR",
      "GET_FOLDER_SIZE_START",
      "GET_FOLDER_SIZE_DONE",
      "GET_FOLDER_SIZE_ERROR",
      "FILES_SELECTED",
      "FILES_SELECTED_ERROR",
      "SCAN_START",
      "SCAN_STOPPED",
      "SCAN_DONE",
      "SCAN_ERROR",
      "START_COMPRESSION_CLICKED",
      "START_COMPRESSION_ERROR",
      "COMPRESSION_START",
      "COMPRESSION_STOPPED",
      "COMPRESSION_DONE",
      "COMPRESSION_ERROR",
      "UPDATE_APP_CLICKED",
      "VERSION_BLOCKED",
      "APP_UPDATED",
    ]);
    for (const [key, value] of Object.entries(AnalyticsEvent)) expect(value).toBe(key);
  });

  it("APP_VERSION is the package version", () => {
    expect(APP_VERSION).toBe(packageJson.version);
  });
});
