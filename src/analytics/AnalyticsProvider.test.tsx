import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { readSettings } from "../settings";
import { AnalyticsProvider, useProductAnalytics } from "./AnalyticsProvider";
import { cloud } from "./clients";
import { trackEvent } from "./trackEvent";

describe("analytics without settings", () => {
  it("starts no client, and events and properties go nowhere without failing", () => {
    expect(cloud).toBeNull();
    function User() {
      const client = useProductAnalytics();
      client.setPersonProperties({ app_version: "0.10.0" });
      client.register({ os: "Linux" });
      trackEvent("SCAN_START");
      return <p>ready</p>;
    }
    render(
      <AnalyticsProvider>
        <User />
      </AnalyticsProvider>,
    );
    expect(screen.getByText("ready")).toBeTruthy();
  });
});

describe("readSettings", () => {
  it("keeps a client's settings only when all of them are given", () => {
    const partial = readSettings({ VITE_POSTHOG_KEY: "phc_x", VITE_FIREBASE_API_KEY: "AIza" });
    expect(partial.productAnalytics).toBeNull();
    expect(partial.cloud).toBeNull();
    expect(partial.webFonts).toBeNull();

    const full = readSettings({
      VITE_POSTHOG_KEY: " phc_x ",
      VITE_POSTHOG_HOST: "https://eu.i.example.com",
      VITE_SUPPORT_EMAIL: "help@example.com",
    });
    expect(full.productAnalytics).toEqual({ key: "phc_x", host: "https://eu.i.example.com" });
    expect(full.supportEmail).toBe("help@example.com");
    expect(full.websiteUrl).toBe("");
  });
});
