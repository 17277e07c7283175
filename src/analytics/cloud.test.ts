import { getAnalytics, logEvent } from "firebase/analytics";
import { doc, getDoc } from "firebase/firestore";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { startCloud } from "./cloud";

vi.mock("firebase/app", () => ({ initializeApp: vi.fn(() => ({ name: "app" })) }));
vi.mock("firebase/analytics", () => ({ getAnalytics: vi.fn(), logEvent: vi.fn() }));
vi.mock("firebase/firestore", () => ({
  getFirestore: vi.fn(() => ({ kind: "store" })),
  doc: vi.fn((_store: unknown, collection: string, id: string) => ({ path: `${collection}/${id}` })),
  getDoc: vi.fn(),
}));

const settings = {
  apiKey: "AIzaKey",
  authDomain: "pelquin.example.com",
  projectId: "pelquin",
  storageBucket: "pelquin.example.com",
  messagingSenderId: "1234",
  appId: "1:1234:web:ab",
  measurementId: "G-AB",
};

function snapshot(fields: Record<string, unknown> | undefined) {
  return { exists: () => fields !== undefined, data: () => fields } as unknown as Awaited<
    ReturnType<typeof getDoc>
  >;
}

describe("the cloud application", () => {
  beforeEach(() => vi.clearAllMocks());

  it("reads a document by collection and identifier, null when there is none", async () => {
    const cloud = startCloud(settings);
    vi.mocked(getDoc).mockResolvedValueOnce(snapshot({ latest_version: "0.11.0" }));
    expect(await cloud.readDocument("config", "id")).toEqual({ latest_version: "0.11.0" });
    expect(vi.mocked(doc)).toHaveBeenCalledWith({ kind: "store" }, "config", "id");
    expect(vi.mocked(getDoc).mock.calls[0]?.[0]).toEqual({ path: "config/id" });
    vi.mocked(getDoc).mockResolvedValueOnce(snapshot(undefined));
    expect(await cloud.readDocument("config", "gone")).toBeNull();
  });

  it("logs events through its analytics handle, and drops them when it has none", () => {
    vi.mocked(getAnalytics).mockReturnValueOnce({ app: "analytics" } as never);
    startCloud(settings).logEvent("SCAN_START", { m_os: "Linux" });
    expect(vi.mocked(logEvent)).toHaveBeenCalledWith({ app: "analytics" }, "SCAN_START", {
      m_os: "Linux",
    });

    vi.mocked(getAnalytics).mockImplementationOnce(() => {
      throw new Error("analytics is not supported here");
    });
    vi.mocked(logEvent).mockClear();
    startCloud(settings).logEvent("SCAN_START", {});
    expect(vi.mocked(logEvent)).not.toHaveBeenCalled();
  });
});
