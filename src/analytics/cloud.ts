// The cloud application with its analytics and document-store handles, loaded only by a build
// that has its settings.

import { getAnalytics, logEvent, type Analytics } from "firebase/analytics";
import { initializeApp } from "firebase/app";
import { doc, getDoc, getFirestore } from "firebase/firestore";
import type { CloudSettings } from "../settings";
import type { EventProperties } from "./events";

export interface Cloud {
  logEvent(name: string, properties: EventProperties): void;
  /** The document's fields, or null when there is no such document. */
  readDocument(collection: string, id: string): Promise<Record<string, unknown> | null>;
}

function startAnalytics(app: ReturnType<typeof initializeApp>): Analytics | null {
  try {
    return getAnalytics(app);
  } catch {
    return null;
  }
}

export function startCloud(config: CloudSettings): Cloud {
  const app = initializeApp(config);
  const analytics = startAnalytics(app);
  const store = getFirestore(app);
  return {
    logEvent: (name, properties) => {
      if (analytics !== null) logEvent(analytics, name, properties);
    },
    readDocument: async (collection, id) => {
      const snapshot = await getDoc(doc(store, collection, id));
      return snapshot.exists() ? snapshot.data() : null;
    },
  };
}
