// The cloud application and its analytics and document-store handles, created
// when the script loads; all null when the cloud settings are not given.

import { getAnalytics, type Analytics } from "firebase/analytics";
import { initializeApp, type FirebaseApp } from "firebase/app";
import { getFirestore, type Firestore } from "firebase/firestore";
import { settings } from "../settings";

function startAnalytics(app: FirebaseApp): Analytics | null {
  try {
    return getAnalytics(app);
  } catch {
    return null;
  }
}

export const cloudApp: FirebaseApp | null = settings.cloud ? initializeApp(settings.cloud) : null;

export const cloudAnalytics: Analytics | null = cloudApp ? startAnalytics(cloudApp) : null;

export const cloudStore: Firestore | null = cloudApp ? getFirestore(cloudApp) : null;
