// Build-time settings, read from VITE_… variables of the build environment
// (a shell variable or an untracked .env.local). None is committed; a missing
// setting leaves its feature off.

type Env = Record<string, unknown>;

export interface ProductAnalyticsSettings {
  key: string;
  host: string;
}

export interface CloudSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export interface WebFontSettings {
  /** Address of the service that answers the style sheet. */
  cssHost: string;
  /** Address the font files come from. */
  filesHost: string;
}

export interface Settings {
  productAnalytics: ProductAnalyticsSettings | null;
  cloud: CloudSettings | null;
  versionDocumentId: string;
  supportEmail: string;
  websiteUrl: string;
  webFonts: WebFontSettings | null;
}

function text(env: Env, name: string): string {
  const value = env[name];
  return typeof value === "string" ? value.trim() : "";
}

/** The record when every one of its values is given, else null. */
function complete<T extends Record<string, string>>(values: T): T | null {
  return Object.values(values).every((value) => value !== "") ? values : null;
}

export function readSettings(env: Env): Settings {
  return {
    productAnalytics: complete({
      key: text(env, "VITE_POSTHOG_KEY"),
      host: text(env, "VITE_POSTHOG_HOST"),
    }),
    cloud: complete({
      apiKey: text(env, "VITE_FIREBASE_API_KEY"),
      authDomain: text(env, "VITE_FIREBASE_AUTH_DOMAIN"),
      projectId: text(env, "VITE_FIREBASE_PROJECT_ID"),
      storageBucket: text(env, "VITE_FIREBASE_STORAGE_BUCKET"),
      messagingSenderId: text(env, "VITE_FIREBASE_MESSAGING_SENDER_ID"),
      appId: text(env, "VITE_FIREBASE_APP_ID"),
      measurementId: text(env, "VITE_FIREBASE_MEASUREMENT_ID"),
    }),
    versionDocumentId: text(env, "VITE_VERSION_DOCUMENT_ID"),
    supportEmail: text(env, "VITE_SUPPORT_EMAIL"),
    websiteUrl: text(env, "VITE_WEBSITE_URL"),
    webFonts: complete({
      cssHost: text(env, "VITE_WEB_FONT_HOST"),
      filesHost: text(env, "VITE_WEB_FONT_FILES_HOST"),
    }),
  };
}

// import.meta.env is absent when the build configuration itself loads this file.
export const settings: Settings = readSettings(import.meta.env ?? {});
