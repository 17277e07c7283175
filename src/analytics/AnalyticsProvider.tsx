import { PostHogProvider } from "posthog-js/react";
import { createContext, useContext, type ReactNode } from "react";
import { settings } from "../settings";
import { productAnalyticsClient, type ProductAnalyticsClient } from "./clients";

const productAnalyticsOptions = {
  defaults: "2025-05-24",
  capture_pageview: false,
  capture_pageleave: false,
  person_profiles: "always",
} as const;

const ProductAnalyticsContext = createContext<ProductAnalyticsClient>(productAnalyticsClient);

/** The product-analytics client, for components that set its properties. */
export function useProductAnalytics(): ProductAnalyticsClient {
  return useContext(ProductAnalyticsContext);
}

/**
 * Wraps the whole UI. The product-analytics client is initialised once, when
 * this has mounted; without its settings no client is started.
 */
export function AnalyticsProvider({ children }: { children: ReactNode }) {
  const config = settings.productAnalytics;
  const tree = (
    <ProductAnalyticsContext.Provider value={productAnalyticsClient}>
      {children}
    </ProductAnalyticsContext.Provider>
  );
  if (config === null) return tree;
  return (
    <PostHogProvider apiKey={config.key} options={{ ...productAnalyticsOptions, api_host: config.host }}>
      {tree}
    </PostHogProvider>
  );
}
