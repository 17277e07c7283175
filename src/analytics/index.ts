export { AnalyticsProvider, useProductAnalytics } from "./AnalyticsProvider";
export { APP_VERSION, AnalyticsEvent, type AnalyticsEventName } from "./events";
export { trackEvent } from "./trackEvent";
export type { EventProperties, ProductAnalyticsClient } from "./clients";
export { cloudStore } from "./cloud";
