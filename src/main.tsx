// Module-level set-up runs in import order: the extension lists, the analytics clients (loaded
// after the first paint), then the version, the event table and the OS name.
import "./lib/extensions";
import "./analytics/clients";
import "./analytics/events";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AnalyticsProvider } from "./analytics/AnalyticsProvider";
import { AppRoot } from "./app/AppRoot";
import "./styles.css";

const rootElement = document.getElementById("root");
if (rootElement === null) throw new Error('The page has no "root" element');

createRoot(rootElement).render(
  <StrictMode>
    <AnalyticsProvider>
      <BrowserRouter>
        <AppRoot />
      </BrowserRouter>
    </AnalyticsProvider>
  </StrictMode>,
);
