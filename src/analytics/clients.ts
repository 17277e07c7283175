// The two analytics clients as event sinks, and the cloud's document store. A client is loaded
// after the first paint, and only by a build whose settings name it: the settings are checked
// as import.meta.env values, so that a build without them holds no code of the client.
// An unconfigured client drops what it is given.

import { settings } from "../settings";
import { afterFirstPaint } from "../lib/afterFirstPaint";
import type { Cloud } from "./cloud";
import type { EventProperties } from "./events";
import { later } from "./later";
import type { ProductAnalytics } from "./productAnalytics";

export type EventSink = (name: string, properties: EventProperties) => void;

const dropEvent: EventSink = () => undefined;

const productSettings = settings.productAnalytics;
const productAnalytics =
  import.meta.env.VITE_POSTHOG_KEY && productSettings
    ? later<ProductAnalytics>(
        afterFirstPaint()
          .then(() => import("./productAnalytics"))
          .then((loaded) => loaded.startProductAnalytics(productSettings)),
      )
    : null;

const cloudSettings = settings.cloud;
/** The cloud application, once loaded; null in a build without its settings. */
export const cloud: Promise<Cloud> | null =
  import.meta.env.VITE_FIREBASE_API_KEY && cloudSettings
    ? afterFirstPaint()
        .then(() => import("./cloud"))
        .then((loaded) => loaded.startCloud(cloudSettings))
    : null;
const cloudAnalytics = cloud ? later(cloud) : null;

export const sendToProductAnalytics: EventSink = productAnalytics
  ? (name, properties) => productAnalytics((client) => client.capture(name, properties))
  : dropEvent;

export const sendToCloudAnalytics: EventSink = cloudAnalytics
  ? (name, properties) => cloudAnalytics((client) => client.logEvent(name, properties))
  : dropEvent;

/** What other components ask of the product-analytics client. */
export interface ProductAnalyticsClient {
  setPersonProperties(properties: EventProperties): void;
  register(properties: EventProperties): void;
}

export const productAnalyticsClient: ProductAnalyticsClient = productAnalytics
  ? {
      setPersonProperties: (properties) =>
        productAnalytics((client) => client.setPersonProperties(properties)),
      register: (properties) => productAnalytics((client) => client.register(properties)),
    }
  : { setPersonProperties: () => undefined, register: () => undefined };
