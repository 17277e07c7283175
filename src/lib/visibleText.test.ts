import { describe, expect, it } from "vitest";
import { visibleText } from "./visibleText";

describe("visibleText", () => {
  it.each([
    ["a bidi override", "invoice\u202Efdp.jpg", "invoice\\u{202E}fdp.jpg"],
    ["an override before the whole name", "\u202Ereversed.mp4", "\\u{202E}reversed.mp4"],
    [
      "the other bidi controls",
      "\u202A\u202B\u202C\u202D\u200E\u200F\u061C",
      "\\u{202A}\\u{202B}\\u{202C}\\u{202D}\\u{200E}\\u{200F}\\u{061C}",
    ],
    ["the isolates", "\u2066a\u2067b\u2068c\u2069", "\\u{2066}a\\u{2067}b\\u{2068}c\\u{2069}"],
    [
      "zero-width characters",
      "pho\u200Bto\u200Cs\u200Da\u2060b\uFEFF.jpg",
      "pho\\u{200B}to\\u{200C}s\\u{200D}a\\u{2060}b\\u{FEFF}.jpg",
    ],
    ["a soft hyphen", "pho\u00ADto.jpg", "pho\\u{00AD}to.jpg"],
    [
      "line and paragraph separators",
      "broken-ps\u2029sep\u2028.jpg",
      "broken-ps\\u{2029}sep\\u{2028}.jpg",
    ],
    ["C0 controls and DEL", "a\nb\tc\u0001\u007F", "a\\u{000A}b\\u{0009}c\\u{0001}\\u{007F}"],
    ["C1 controls", "a\u0085b\u009B", "a\\u{0085}b\\u{009B}"],
    ["tag characters outside a flag", "a\u{E0041}b", "a\\u{E0041}b"],
    ["a joiner between an emoji and a letter", "👍\u200Da.jpg", "👍\\u{200D}a.jpg"],
  ])("marks %s", (_, text, shown) => {
    expect(visibleText(text)).toBe(shown);
  });

  it.each([
    ["a plain path", "/home/me/Pictures/holiday 2024 (1).jpg"],
    ["Hebrew", "/tmp/שלום עולם.jpg"],
    ["Arabic", "/tmp/صورة العائلة.png"],
    ["Persian with its non-joiner", "/tmp/نامه\u200Cها.jpg"],
    ["Devanagari with its joiner", "/tmp/क्\u200Dष.jpg"],
    ["an emoji family", "/tmp/👨\u200D👩\u200D👧 trip.mp4"],
    ["an emoji with a skin tone in a sequence", "/tmp/👩🏽\u200D💻.png"],
    ["an emoji with a variation selector in a sequence", "/tmp/🏳\uFE0F\u200D🌈.png"],
    ["a subdivision flag", "/tmp/🏴\u{E0067}\u{E0062}\u{E0073}\u{E0063}\u{E0074}\u{E007F}.jpg"],
    ["combining accents and wide letters", "/tmp/cafe\u0301 写真.jpg"],
    ["ordinary blanks", "/tmp/a\u00A0b\u3000c.jpg"],
  ])("leaves %s as it is", (_, text) => {
    expect(visibleText(text)).toBe(text);
  });
});
