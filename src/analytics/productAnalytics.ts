// The product-analytics client, loaded only by a build that has its settings.

import posthog from "posthog-js";
import type { ProductAnalyticsSettings } from "../settings";
import type { EventProperties } from "./events";

const productAnalyticsOptions = {
  defaults: "2025-05-24",
  capture_pageview: false,
  capture_pageleave: false,
  person_profiles: "always",
} as const;

export interface ProductAnalytics {
  capture(name: string, properties: EventProperties): void;
  setPersonProperties(properties: EventProperties): void;
  register(properties: EventProperties): void;
}

/** Initialises the one client of the page. */
export function startProductAnalytics(config: ProductAnalyticsSettings): ProductAnalytics {
  posthog.init(config.key, { ...productAnalyticsOptions, api_host: config.host });
  return {
    capture: (name, properties) => void posthog.capture(name, properties),
    setPersonProperties: (properties) => posthog.setPersonProperties(properties),
    register: (properties) => posthog.register(properties),
  };
}
