// The one read of the remote version document.

import { doc, getDoc, type DocumentData, type Firestore } from "firebase/firestore";
import { cloudStore } from "../analytics";
import { settings } from "../settings";

const VERSION_COLLECTION = "config";

/** The document's fields, or null when there is no such document. */
export type VersionDocument = DocumentData | null;

export type ReadVersionDocument = () => Promise<VersionDocument>;

/** Reads the document once from the store; without a store or an identifier there is none. */
export function versionDocumentReader(
  store: Firestore | null,
  documentId: string,
): ReadVersionDocument {
  return async () => {
    if (store === null || documentId === "") return null;
    const snapshot = await getDoc(doc(store, VERSION_COLLECTION, documentId));
    return snapshot.exists() ? snapshot.data() : null;
  };
}

export const readVersionDocument: ReadVersionDocument = versionDocumentReader(
  cloudStore,
  settings.versionDocumentId,
);

/** The named field when the document holds it as a non-empty text. */
export function versionField(document: VersionDocument, name: string): string | null {
  const value = document?.[name];
  return typeof value === "string" && value !== "" ? value : null;
}
