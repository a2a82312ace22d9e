/*
 * Gathers extra lower/upper pairs from control-file fields and turns them into the tables that
 * classify and lower-case words. The builder is used in order: start_case_pairs, add_case_pairs
 * once per field, then finish_case_pairs, which copies the two halves into a TextControl. A
 * CaseMap is built from two such strings, starting from the ASCII letters and laying the pairs
 * over them. fold_case works byte by byte through the 256-entry tables, while fold_case_utf8
 * decodes code points and asks flags_of and lower_of.
 */
#include "textin/case_pairs.h"

#include <algorithm>

#include "common/notices.h"
#include "common/text_scan.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "textin/text_control.h"

namespace varno {
namespace {

// White space and zero bytes are passed over in a field.
bool passed_over(char c) { return c == '\0' || is_white(c); }

}  // namespace

bool append_word_char(std::string& word_chars, char c, std::FILE* notices) {
  // Duplicates are not looked for while there is room, so a caller that wants each character once
  // must test first. At the limit a character already held is dropped silently, since nothing is
  // lost.
  if (word_chars.size() < MAX_WORD_CHARS) {
    word_chars.push_back(c);
    return true;
  }
  if (word_chars.find(c) == std::string::npos)
    report_notice(notices, NoticeArea::SetupText,
                  "Too many word formation characters - ignoring %c", c);
  return false;
}

// The strings and the code vectors describe the same pairs, so they are emptied together: the
// strings are handed on, the codes serve the duplicate tests.
void CasePairBuilder::start_case_pairs() {
  lower_.clear();
  upper_.clear();
  lower_codes_.clear();
  upper_codes_.clear();
}

// Zero can mark the end of the field because zero bytes are skipped like white space and so are
// never returned as a character. In an 8-bit run each byte is read unsigned, giving codes 0 to
// 255. `i` is left just behind the returned character, so successive calls walk the field.
char32_t CasePairBuilder::next_char(std::string_view text, std::size_t& i,
                                    std::string_view& bytes) const {
  while (i < text.size()) {
    const DecodedChar d =
        utf8_ ? decode_char(text, i) : DecodedChar{static_cast<unsigned char>(text[i]), 1};
    if (d.length == 0) break;
    const std::size_t at = i;
    i += d.length;
    if (d.code < 128 && passed_over(static_cast<char>(d.code))) continue;
    bytes = text.substr(at, d.length);
    return d.code;
  }
  return 0;
}

void CasePairBuilder::add_case_pairs(std::string_view text, std::string& word_chars,
                                     std::FILE* notices) {
  std::size_t i = 0;
  std::string_view c_bytes;
  char32_t c = next_char(text, i, c_bytes);
  if (c == 0) {
    report_notice(notices, NoticeArea::Warning,
                  "Empty lower-upper word formation character field ");
    return;
  }
  const auto contains = [](const std::vector<char32_t>& codes, char32_t code) {
    for (char32_t x : codes)
      if (x == code) return true;
    return false;
  };
  // A UTF-8 run has no bound on its word-formation characters.
  const auto add_word_char = [&](std::string_view bytes) {
    if (!utf8_) return append_word_char(word_chars, bytes[0], notices);
    word_chars.append(bytes);
    return true;
  };
  for (; c != 0; c = next_char(text, i, c_bytes)) {
    // A refused lower character must still use up its partner, or the halves would slip out of
    // step. With a already taken, "aAbB" skips A as well and goes on with the pair b, B.
    if (contains(lower_codes_, c)) {
      report_notice(notices, NoticeArea::Warning,
                    "Lower case character %s already used in a \\luwfc field:"
                    "\n\t\t\twill ignore it ",
                    c_bytes);
      std::string_view mate;
      if (next_char(text, i, mate) != 0)
        continue_notice(notices, "and its uppercase mate %s.", mate);
      continue;
    }
    // The lower half is recorded before its capital has been read, so both refusals below have to
    // take it back. take_back_lower cuts lower_ by the byte length of the character, which may be
    // more than one in UTF-8.
    lower_codes_.push_back(c);
    lower_.append(c_bytes);
    const std::size_t word_chars_before = word_chars.size();
    const bool added = add_word_char(c_bytes);
    std::string_view u_bytes;
    const char32_t u = next_char(text, i, u_bytes);
    const auto take_back_lower = [&] {
      lower_codes_.pop_back();
      lower_.resize(lower_.size() - c_bytes.size());
    };
    if (u == 0) {
      take_back_lower();
      report_notice(notices, NoticeArea::Warning,
                    "Mismatched lower-upper word formation character pair:"
                    "\n\t\t\twill ignore character %s.",
                    c_bytes);
      return;
    }
    if (contains(upper_codes_, u)) {
      report_notice(notices, NoticeArea::Warning,
                    "Upper case character %s already used in a \\luwfc field:"
                    "\n\t\t\twill ignore it and its lowercase mate %s.",
                    u_bytes, c_bytes);
      take_back_lower();
      // Cuts off the lower character appended above, so a refused pair leaves no trace among the
      // word-formation characters.
      if (added) word_chars.resize(word_chars_before);
      continue;
    }
    upper_codes_.push_back(u);
    upper_.append(u_bytes);
    add_word_char(u_bytes);
  }
}

void CasePairBuilder::finish_case_pairs(TextControl& control, std::FILE* listing) const {
  // The halves are stored before the test for a listing, so a run without one gets its pairs too.
  control.special_lower = lower_;
  control.special_upper = upper_;
  if (lower_.empty() || !listing) return;
  std::fprintf(listing, "\n\t      Special lowercase alphas = %s", lower_.c_str());
  std::fprintf(listing, "\n\tCorresponding uppercase alphas = %s", upper_.c_str());
}

CaseMap::CaseMap() {
  // Every byte first maps to itself, which lets the folding loop send non-letters through the
  // table unchanged.
  for (int c = 0; c < 256; ++c) lower_[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) {
    flags_[c] = LETTER | UPPER;
    flags_[c - 'A' + 'a'] = LETTER;
    lower_[c] = static_cast<unsigned char>(c - 'A' + 'a');
  }
}

CaseMap::CaseMap(std::string_view special_lower, std::string_view special_upper) : CaseMap() {
  // Byte i of one string belongs to byte i of the other, and surplus bytes of the longer one are
  // ignored. The pair 228/196 gives flags_[228] LETTER, flags_[196] LETTER and UPPER, and
  // lower_[196] = 228.
  for (std::size_t i = 0; i < special_lower.size() && i < special_upper.size(); ++i) {
    const auto lo = static_cast<unsigned char>(special_lower[i]);
    const auto up = static_cast<unsigned char>(special_upper[i]);
    flags_[lo] |= LETTER;
    flags_[up] |= LETTER | UPPER;
    lower_[up] = lo;
  }
}

CaseMap::CaseMap(std::string_view special_lower, std::string_view special_upper, Encoding encoding)
    : CaseMap(encoding == Encoding::UTF8 ? std::string_view() : special_lower,
              encoding == Encoding::UTF8 ? std::string_view() : special_upper) {
  // The byte constructor was given empty strings for UTF-8, because pairing the strings byte by
  // byte would make letters of pieces of multi-byte characters. The pairs are entered below by
  // code point instead.
  if (encoding != Encoding::UTF8) return;
  for (std::size_t c = 0; c < ascii_lower_.size(); ++c) ascii_lower_[c] = lower_[c];
  const auto set = [this](char32_t code, char32_t lower, std::uint8_t flags) {
    if (code < 128) {
      flags_[code] = flags;
      ascii_lower_[code] = lower;
    }
    // Overwriting an earlier entry keeps one entry per character, which the binary searches rely
    // on; the last pair wins. The search is linear because paired_ is not yet sorted.
    for (PairedChar& p : paired_) {
      if (p.code == code) {
        p = {code, lower, flags};
        return;
      }
    }
    paired_.push_back({code, lower, flags});
  };
  std::size_t l = 0;
  std::size_t u = 0;
  // Two cursors are needed since partners can differ in length: i takes one byte, U+0130 two.
  while (l < special_lower.size() && u < special_upper.size()) {
    const DecodedChar lo = decode_char(special_lower, l);
    const DecodedChar up = decode_char(special_upper, u);
    l += lo.length;
    u += up.length;
    set(lo.code, lo.code, LETTER);
    set(up.code, lo.code, LETTER | UPPER);
  }
  // flags_of and lower_of search with lower_bound, which needs this order.
  std::sort(paired_.begin(), paired_.end(),
            [](const PairedChar& a, const PairedChar& b) { return a.code < b.code; });
}

std::uint8_t CaseMap::flags_of(char32_t c) const {
  if (c < 128) return flags_[c];
  const auto it =
      std::lower_bound(paired_.begin(), paired_.end(), c,
                       [](const PairedChar& p, char32_t code) { return p.code < code; });
  // The pairs are asked before the Unicode defaults, so that a pair can override them.
  if (it != paired_.end() && it->code == c) return it->flags;
  if (!is_cased(c)) return 0;
  return is_capital(c) ? LETTER | UPPER : LETTER;
}

char32_t CaseMap::lower_of(char32_t c) const {
  // ascii_lower_ is filled only by the UTF-8 constructor; in other maps it holds zeros, so this
  // must not be called on them.
  if (c < 128) return ascii_lower_[c];
  const auto it =
      std::lower_bound(paired_.begin(), paired_.end(), c,
                       [](const PairedChar& p, char32_t code) { return p.code < code; });
  if (it != paired_.end() && it->code == c) return it->lower;
  return simple_lower(c);
}

std::int16_t CaseMap::fold_case_utf8(std::string& word, bool note_capitals, bool mark_internal_caps,
                                     std::string& scratch) const {
  if (!note_capitals) return 0;
  bool any_capital = false;
  // Looks for a first capital before building anything; without one, neither the word nor
  // `scratch` is touched.
  for (std::size_t i = 0; i < word.size() && !any_capital;) {
    const DecodedChar d = decode_char(word, i);
    any_capital = (flags_of(d.code) & UPPER) != 0;
    i += d.length;
  }
  if (!any_capital) return 0;
  int bit = 4;
  int mask = 0;
  int letters = 0;
  int capitals = 0;
  bool first_upper = false;
  scratch.clear();
  for (std::size_t i = 0; i < word.size();) {
    const DecodedChar d = decode_char(word, i);
    if (!d.valid()) {  // never in a word of the reader; kept as it stands
      scratch.append(word, i, d.length);
      i += d.length;
      continue;
    }
    const std::uint8_t flags = flags_of(d.code);
    if ((flags & LETTER) != 0) {
      ++letters;
      if ((flags & UPPER) != 0) {
        mask += bit;
        ++capitals;
        if (letters == 1) first_upper = true;
      }
      // The first letter has bit 4 and the thirteenth 16384; after that the bit stays 0. The
      // largest sum is 32764, which still fits the 16-bit result.
      bit = bit >= 16384 ? 0 : bit * 2;
    }
    append_char(scratch, lower_of(d.code));
    i += d.length;
  }
  // The folded word may differ in length from the original (U+0130 to i saves a byte), so it is
  // built aside and swapped in.
  word.swap(scratch);
  // Tested before the mask, so a one-letter word such as "I" is CAP_ALL, not CAP_FIRST. Characters
  // that are not letters do not count: "A-B" is CAP_ALL too.
  if (letters > 0 && letters == capitals) return CAP_ALL;
  if (mark_internal_caps && mask > 4) return static_cast<std::int16_t>(mask);
  return first_upper ? CAP_FIRST : 0;
}

std::int16_t CaseMap::fold_case(std::string& word, bool note_capitals,
                                bool mark_internal_caps) const {
  if (!note_capitals) return 0;
  // Most words have no capital: only capitals change, and without one the
  // code is 0 whatever the letters.
  std::uint8_t seen = 0;
  // One pass ORs the flags together, so UPPER is set exactly when some byte is a capital. The cast
  // keeps bytes of 128 or more from becoming negative indexes.
  for (const char ch : word) seen |= flags_[static_cast<unsigned char>(ch)];
  if ((seen & UPPER) == 0) return 0;
  // Bit 2 stands for the first letter, bit 14 for the thirteenth; later
  // letters add nothing.
  int bit = 4;
  int mask = 0;
  int letters = 0;
  int capitals = 0;
  bool first_upper = false;
  for (char& ch : word) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_word_letter(c)) {
      ++letters;
      if (is_upper_letter(c)) {
        mask += bit;
        ++capitals;
        if (letters == 1) first_upper = true;
      }
      bit = bit >= 16384 ? 0 : bit * 2;
    }
    // One byte replaces one byte, so the word can be changed in place.
    ch = static_cast<char>(lower_[c]);
  }
  if (letters > 0 && letters == capitals) return CAP_ALL;
  // A mask above 4 means a capital behind the first letter. "McDonald" gives 4 + 16 = 20, "iPod"
  // gives 8, and "The" gives just 4 and falls through to CAP_FIRST. With marking off, "McDonald"
  // is CAP_FIRST and "iPod" 0, though both are still lower-cased.
  if (mark_internal_caps && mask > 4) return static_cast<std::int16_t>(mask);
  return first_upper ? CAP_FIRST : 0;
}

}  // namespace varno
