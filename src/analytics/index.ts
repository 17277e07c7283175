export { AnalyticsProvider, useProductAnalytics } from "./AnalyticsProvider";
export { APP_VERSION, AnalyticsEvent, type AnalyticsEventName, type EventProperties } from "./events";
export { trackEvent } from "./trackEvent";
export type { ProductAnalyticsClient } from "./clients";
export { cloud } from "./clients";
