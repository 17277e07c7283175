import { createContext, useContext, type ReactNode } from "react";
import { productAnalyticsClient, type ProductAnalyticsClient } from "./clients";

const ProductAnalyticsContext = createContext<ProductAnalyticsClient>(productAnalyticsClient);

/** The product-analytics client, for components that set its properties. */
export function useProductAnalytics(): ProductAnalyticsClient {
  return useContext(ProductAnalyticsContext);
}

/**
 * Wraps the whole UI and offers the product-analytics client to it. The client itself starts
 * after the first paint; what is asked of it before then is held until it has.
 */
export function AnalyticsProvider({ children }: { children: ReactNode }) {
  return (
    <ProductAnalyticsContext.Provider value={productAnalyticsClient}>
      {children}
    </ProductAnalyticsContext.Provider>
  );
}
