#include "common/unicode.h"

#include "common/utf8.h"

#ifdef VARNO_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

namespace varno {
namespace {

#ifdef VARNO_HAVE_UTF8PROC

// NFC, with the stability of composition across Unicode versions.
constexpr auto NFC_OPTIONS = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

utf8proc_int32_t as_library_code(char32_t code) {
  return code < INVALID_CHAR ? static_cast<utf8proc_int32_t>(code) : -1;
}

char32_t from_library_code(utf8proc_int32_t mapped, char32_t code) {
  return mapped < 0 ? code : static_cast<char32_t>(mapped);
}

// True when NFC leaves the character as it is wherever it stands: a starter
// that composes with nothing before it and is not excluded from composition
// (what Unicode calls NFC_Quick_Check=Yes with combining class 0).
// Inlined into both quick checks, which run on every word of a UTF-8 text.
[[gnu::always_inline]] inline bool nfc_inert(char32_t code) {
  const utf8proc_property_t* p = utf8proc_get_property(as_library_code(code));
  if (p->combining_class != 0) return false;
  // The library marks a character that may be the second of a composed
  // pair with the top bit of its composition index.
  if (p->comb_index != UINT16_MAX && p->comb_index >= 0x8000) return false;
  // Hangul vowels and final consonants compose by formula, not by the table.
  if ((code >= 0x1161 && code <= 0x1175) || (code >= 0x11A8 && code <= 0x11C2)) return false;
  const bool canonical = p->decomp_seqindex != UINT16_MAX && p->decomp_type == 0;
  if (!canonical) return true;
  // A canonical decomposition composes back only for a primary composite,
  // not for an excluded character or a singleton such as the Kelvin sign.
  if (p->comp_exclusion) return false;
  utf8proc_int32_t parts[8];
  const utf8proc_ssize_t n =
      utf8proc_decompose_char(as_library_code(code), parts, 8, UTF8PROC_DECOMPOSE, nullptr);
  if (n < 1 || n > 8) return false;
  return utf8proc_normalize_utf32(parts, n, NFC_OPTIONS) == 1 && parts[0] == as_library_code(code);
}

#endif

}  // namespace

#ifdef VARNO_HAVE_UTF8PROC

bool unicode_available() { return true; }

char32_t simple_lower(char32_t code) {
  return from_library_code(utf8proc_tolower(as_library_code(code)), code);
}

char32_t simple_upper(char32_t code) {
  return from_library_code(utf8proc_toupper(as_library_code(code)), code);
}

char32_t simple_title(char32_t code) {
  return from_library_code(utf8proc_totitle(as_library_code(code)), code);
}

bool is_letter_or_mark(char32_t code) {
  const utf8proc_category_t category = utf8proc_category(as_library_code(code));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_ME;
}

bool is_title_digraph(char32_t code) {
  return utf8proc_category(as_library_code(code)) == UTF8PROC_CATEGORY_LT;
}

bool nfc_quick_check(std::string_view text) {
  for (std::size_t pos = ascii_prefix(text); pos < text.size();) {
    const DecodedChar c = decode_char(text, pos);
    if (!c.valid() || !nfc_inert(c.code)) return false;
    pos += c.length;
    pos += ascii_prefix(text.substr(pos));
  }
  return true;
}

bool nfc_quick_check(std::u32string_view code_points) {
  for (const char32_t code : code_points) {
    if (code >= 0x80 && (code >= INVALID_CHAR || !nfc_inert(code))) return false;
  }
  return true;
}

std::string_view to_nfc(std::string_view text, NfcBuffer& work) {
  if (nfc_quick_check(text) || first_invalid(text) != std::string_view::npos) return text;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  const auto length = static_cast<utf8proc_ssize_t>(text.size());
  std::vector<std::int32_t>& points = work.code_points;
  if (points.size() < text.size()) points.resize(text.size());
  utf8proc_ssize_t n = utf8proc_decompose(
      bytes, length, points.data(), static_cast<utf8proc_ssize_t>(points.size()), NFC_OPTIONS);
  if (n > static_cast<utf8proc_ssize_t>(points.size())) {
    points.resize(static_cast<std::size_t>(n));
    n = utf8proc_decompose(bytes, length, points.data(), n, NFC_OPTIONS);
  }
  if (n >= 0) n = utf8proc_normalize_utf32(points.data(), n, NFC_OPTIONS);
  if (n < 0) return text;
  work.text.clear();
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    append_char(work.text, static_cast<char32_t>(points[static_cast<std::size_t>(i)]));
  }
  if (work.text == text) return text;
  return work.text;
}

#else

bool unicode_available() { return false; }

char32_t simple_lower(char32_t code) { return code >= 'A' && code <= 'Z' ? code + 32 : code; }

char32_t simple_upper(char32_t code) { return code >= 'a' && code <= 'z' ? code - 32 : code; }

char32_t simple_title(char32_t code) { return simple_upper(code); }

bool is_letter_or_mark(char32_t code) { return simple_lower(code) != simple_upper(code); }

bool is_title_digraph(char32_t) { return false; }

bool nfc_quick_check(std::string_view text) { return is_ascii(text); }

bool nfc_quick_check(std::u32string_view code_points) {
  for (const char32_t code : code_points) {
    if (code >= 0x80) return false;
  }
  return true;
}

std::string_view to_nfc(std::string_view text, NfcBuffer&) { return text; }

#endif

bool is_cased(char32_t code) {
  return simple_lower(code) != code || simple_upper(code) != code || simple_title(code) != code;
}

bool is_capital(char32_t code) { return simple_lower(code) != code; }

bool normalize_nfc(std::string& text, NfcBuffer& work) {
  const std::string_view normal = to_nfc(text, work);
  if (normal.data() == text.data()) return false;
  text.assign(normal);
  return true;
}

}  // namespace varno
