// The one read of the remote version document.

import { cloud } from "../analytics";
import type { Cloud } from "../analytics/cloud";
import { settings } from "../settings";

const VERSION_COLLECTION = "config";

/** The document's fields, or null when there is no such document. */
export type VersionDocument = Record<string, unknown> | null;

export type ReadVersionDocument = () => Promise<VersionDocument>;

type DocumentStore = Pick<Cloud, "readDocument">;

/** Reads the document once from the store; without a store or an identifier there is none. */
export function versionDocumentReader(
  store: Promise<DocumentStore> | null,
  documentId: string,
): ReadVersionDocument {
  return async () => {
    if (store === null || documentId === "") return null;
    return (await store).readDocument(VERSION_COLLECTION, documentId);
  };
}

export const readVersionDocument: ReadVersionDocument = versionDocumentReader(
  cloud,
  settings.versionDocumentId,
);

/** The named field when the document holds it as a non-empty text. */
export function versionField(document: VersionDocument, name: string): string | null {
  const value = document?.[name];
  return typeof value === "string" && value !== "" ? value : null;
}
