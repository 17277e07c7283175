// Characters that draw nothing of their own or move the text around them: controls, format
// characters (bidi controls and isolates, zero-width characters) and line and paragraph
// separators.
const HIDDEN = "\\p{Cc}\\p{Cf}\\p{Zl}\\p{Zp}";

// Kept as they are, because they draw something: the joiners inside an emoji sequence and the
// tags of a flag, and the joiners between letters of the scripts they shape.
const EMOJI = "\\p{Extended_Pictographic}[\\p{Emoji_Modifier}\\u{FE0F}]*";
const FLAG = "\\u{1F3F4}[\\u{E0020}-\\u{E007E}]+\\u{E007F}";
const EMOJI_SEQUENCE = `${EMOJI}(?:\\u{200D}${EMOJI})+|${FLAG}`;
const SHAPED = [
  "Arabic", "Syriac", "Nko", "Mongolian", "Devanagari", "Bengali", "Gurmukhi", "Gujarati",
  "Oriya", "Tamil", "Telugu", "Kannada", "Malayalam", "Sinhala",
].map((script) => `\\p{Script_Extensions=${script}}`).join("");
const SHAPING_JOINER = `(?<=[${SHAPED}]\\p{M}*)[\\u{200C}\\u{200D}](?=[${SHAPED}])`;

const PATTERN = new RegExp(`(${EMOJI_SEQUENCE}|${SHAPING_JOINER})|[${HIDDEN}]`, "gu");

function mark(character: string): string {
  const code = character.codePointAt(0) ?? 0;
  return `\\u{${code.toString(16).toUpperCase().padStart(4, "0")}}`;
}

/**
 * The text with every character that would hide, merge or reorder what is around it written as
 * a visible mark such as `\u{202E}`; everything else is left as it is.
 */
export function visibleText(text: string): string {
  return text.replace(PATTERN, (found: string, kept: string | undefined) =>
    kept === undefined ? mark(found) : kept,
  );
}
