import { describe, expect, it, vi } from "vitest";
import { readVersionDocument, versionDocumentReader, versionField } from "./versionDocument";

function storeAnswering(answer: () => Promise<Record<string, unknown> | null>) {
  return { readDocument: vi.fn(answer) };
}

describe("reading the version document", () => {
  it("reads the configured document of the collection config once", async () => {
    const store = storeAnswering(async () => ({ latest_version: "0.11.0" }));
    const read = versionDocumentReader(Promise.resolve(store), "AbCdEfGhIjKlMnOpQrSt");
    expect(await read()).toEqual({ latest_version: "0.11.0" });
    expect(store.readDocument.mock.calls).toEqual([["config", "AbCdEfGhIjKlMnOpQrSt"]]);
  });

  it("answers no document without a store or an identifier, without asking", async () => {
    const store = storeAnswering(async () => ({}));
    expect(await versionDocumentReader(null, "id")()).toBeNull();
    expect(await versionDocumentReader(Promise.resolve(store), "")()).toBeNull();
    expect(await readVersionDocument()).toBeNull();
    expect(store.readDocument).not.toHaveBeenCalled();
  });

  it("passes a failed read, or a store that failed to load, on as a rejection", async () => {
    const offline = new Error("Failed to get document because the client is offline.");
    const failing = storeAnswering(() => Promise.reject(offline));
    await expect(versionDocumentReader(Promise.resolve(failing), "id")()).rejects.toBe(offline);
    await expect(versionDocumentReader(Promise.reject(offline), "id")()).rejects.toBe(offline);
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
