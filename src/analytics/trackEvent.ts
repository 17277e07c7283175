import { sendToCloudAnalytics, sendToProductAnalytics, type EventSink } from "./clients";
import { APP_VERSION, OS_NAME, type AnalyticsEventName, type EventProperties } from "./events";

function sendQuietly(send: EventSink, name: string, properties: EventProperties): void {
  try {
    send(name, properties);
  } catch {
    // Analytics never changes what the caller does.
  }
}

/** Sends one event to both analytics services, with the app version and OS added. */
export function trackEvent(name: AnalyticsEventName, properties?: EventProperties): void {
  const record: EventProperties = { ...properties, m_app_version: APP_VERSION, m_os: OS_NAME };
  // Each client gets its own copy, so neither sees what the other adds.
  sendQuietly(sendToProductAnalytics, name, { ...record });
  sendQuietly(sendToCloudAnalytics, name, { ...record });
}
