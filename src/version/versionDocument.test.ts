import type { Firestore } from "firebase/firestore";
import { doc, getDoc } from "firebase/firestore";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { readVersionDocument, versionDocumentReader, versionField } from "./versionDocument";

vi.mock("firebase/firestore", async (importOriginal) => ({
  ...(await importOriginal<typeof import("firebase/firestore")>()),
  doc: vi.fn((_store: unknown, collection: string, id: string) => ({
    path: `${collection}/${id}`,
  })),
  getDoc: vi.fn(),
}));

const getDocMock = vi.mocked(getDoc);
const store = {} as Firestore;

function snapshot(fields: Record<string, unknown> | undefined) {
  return { exists: () => fields !== undefined, data: () => fields } as unknown as Awaited<
    ReturnType<typeof getDoc>
  >;
}

describe("reading the version document", () => {
  beforeEach(() => {
    getDocMock.mockReset();
  });

  it("reads the configured document of the collection config once", async () => {
    getDocMock.mockResolvedValue(snapshot({ latest_version: "0.11.0" }));
    const read = versionDocumentReader(store, "AbCdEfGhIjKlMnOpQrSt");
    expect(await read()).toEqual({ latest_version: "0.11.0" });
    expect(vi.mocked(doc)).toHaveBeenCalledWith(store, "config", "AbCdEfGhIjKlMnOpQrSt");
    expect(getDocMock).toHaveBeenCalledOnce();
    expect(getDocMock.mock.calls[0]?.[0]).toEqual({ path: "config/AbCdEfGhIjKlMnOpQrSt" });
  });

  it("answers no document for a missing one", async () => {
    getDocMock.mockResolvedValue(snapshot(undefined));
    expect(await versionDocumentReader(store, "id")()).toBeNull();
  });

  it("answers no document without a store or an identifier, without asking", async () => {
    expect(await versionDocumentReader(null, "id")()).toBeNull();
    expect(await versionDocumentReader(store, "")()).toBeNull();
    expect(await readVersionDocument()).toBeNull();
    expect(getDocMock).not.toHaveBeenCalled();
  });

  it("passes a failed read on as a rejection", async () => {
    const offline = new Error("Failed to get document because the client is offline.");
    getDocMock.mockImplementation(() => Promise.reject(offline));
    await expect(versionDocumentReader(store, "id")()).rejects.toBe(offline);
  });
});

describe("versionField", () => {
  it.each([
    [null, null],
    [{}, null],
    [{ latest_version: 1 }, null],
    [{ latest_version: ["0.11"] }, null],
    [{ latest_version: "" }, null],
    [{ latest_version: "0.11" }, "0.11"],
  ])("of %j is %j", (document, expected) => {
    expect(versionField(document, "latest_version")).toBe(expected);
  });
});
