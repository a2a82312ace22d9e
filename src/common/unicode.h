// The Unicode services of a UTF-8 run: canonical composition (NFC), simple
// case mappings and the general categories that make letters.
//
// They come from the utf8proc library when the program was built with it
// (`unicode_available`). Without it every service keeps to ASCII: the case
// mappings pair the ASCII letters only, the ASCII letters are the only
// letters, and NFC leaves every text as it is; a run that needs Unicode
// asks `unicode_available` first and names UNICODE_PACKAGE to the user.
// Code points are those of `decode_char` (common/utf8.h); INVALID_CHAR and
// other codes above U+10FFFF are no letters and map to themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// The Debian package to install for the Unicode services.
inline constexpr std::string_view UNICODE_PACKAGE = "libutf8proc-dev";

// True when the program was built with the Unicode library.
bool unicode_available();

// Unicode's simple (one code point to one) case mappings; a character
// without a mapping maps to itself. The Turkish dotted and dotless i follow
// the default mappings (U+0130 lowers to i, U+0131 uppers to I); a language
// that pairs them otherwise says so in its own pairs.
char32_t simple_lower(char32_t code);
char32_t simple_upper(char32_t code);
char32_t simple_title(char32_t code);

// General category L (letters) or M (combining marks).
bool is_letter_or_mark(char32_t code);

// True for a character with a case partner: one of its simple mappings
// gives another character.
bool is_cased(char32_t code);

// True for a capital: a character that lower-cases to another one. Title-case
// digraphs such as U+01C5 are capitals, and so is the Kelvin sign.
bool is_capital(char32_t code);

// General category Lt: a title-case digraph such as U+01C5.
bool is_title_digraph(char32_t code);

// Work areas of `to_nfc`, kept by the caller from call to call so that a
// text of a length seen before is normalised without allocating.
struct NfcBuffer {
  std::vector<std::int32_t> code_points;
  std::string text;
};

// The NFC form of the valid UTF-8 string `text`. A text already in NFC (every
// ASCII text among them) is returned itself, without touching `work`;
// otherwise the result is `work.text`, valid until the next call with `work`.
// A text that is not valid UTF-8 is returned unchanged.
std::string_view to_nfc(std::string_view text, NfcBuffer& work);

// Replaces `text` with its NFC form; true when that changed it.
bool normalize_nfc(std::string& text, NfcBuffer& work);

// True when a look at each character alone shows that `text` is in NFC; false
// means it may not be (`to_nfc` then composes it to see). Exposed for tests.
bool nfc_quick_check(std::string_view text);
// The same look at characters decoded already (INVALID_CHAR fails it).
bool nfc_quick_check(std::u32string_view code_points);

}  // namespace varno
