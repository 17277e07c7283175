// The two analytics clients as event sinks; an unconfigured client drops what it is given.

import { logEvent, type Analytics } from "firebase/analytics";
import posthog from "posthog-js";
import { settings } from "../settings";
import { cloudAnalytics } from "./cloud";

export type EventProperties = Record<string, unknown>;

export type EventSink = (name: string, properties: EventProperties) => void;

const dropEvent: EventSink = () => undefined;

export const sendToProductAnalytics: EventSink = settings.productAnalytics
  ? (name, properties) => void posthog.capture(name, properties)
  : dropEvent;

function cloudSink(analytics: Analytics | null): EventSink {
  if (analytics === null) return dropEvent;
  return (name, properties) => logEvent(analytics, name, properties);
}

export const sendToCloudAnalytics: EventSink = cloudSink(cloudAnalytics);

/** What other components ask of the product-analytics client. */
export interface ProductAnalyticsClient {
  setPersonProperties(properties: EventProperties): void;
  register(properties: EventProperties): void;
}

export const productAnalyticsClient: ProductAnalyticsClient = settings.productAnalytics
  ? {
      setPersonProperties: (properties) => posthog.setPersonProperties(properties),
      register: (properties) => posthog.register(properties),
    }
  : { setPersonProperties: () => undefined, register: () => undefined };
