#include "textin/case_pairs.h"

#include "common/notices.h"
#include "common/text_scan.h"
#include "textin/text_control.h"

namespace varno {
namespace {

// White space and zero bytes are passed over in a field.
bool passed_over(char c) { return c == '\0' || is_white(c); }

}  // namespace

bool append_word_char(std::string& word_chars, char c, std::FILE* notices) {
  if (word_chars.size() < MAX_WORD_CHARS) {
    word_chars.push_back(c);
    return true;
  }
  if (word_chars.find(c) == std::string::npos)
    report_notice(notices, NoticeArea::SetupText,
                  "Too many word formation characters - ignoring %c", c);
  return false;
}

void CasePairBuilder::start_case_pairs() {
  lower_.clear();
  upper_.clear();
}

void CasePairBuilder::add_case_pairs(std::string_view text, std::string& word_chars,
                                     std::FILE* notices) {
  std::size_t i = 0;
  // The next character of the field that is not passed over, or '\0' at its end.
  auto next = [&]() -> char {
    while (i < text.size() && passed_over(text[i])) ++i;
    return i < text.size() ? text[i++] : '\0';
  };
  char c = next();
  if (c == '\0') {
    report_notice(notices, NoticeArea::Warning,
                  "Empty lower-upper word formation character field ");
    return;
  }
  for (; c != '\0'; c = next()) {
    if (lower_.find(c) != std::string::npos) {
      report_notice(notices, NoticeArea::Warning,
                    "Lower case character %c already used in a \\luwfc field:"
                    "\n\t\t\twill ignore it ",
                    c);
      if (const char mate = next(); mate != '\0')
        continue_notice(notices, "and its uppercase mate %c.", mate);
      continue;
    }
    lower_.push_back(c);
    const bool added = append_word_char(word_chars, c, notices);
    const char u = next();
    if (u == '\0') {
      lower_.pop_back();
      report_notice(notices, NoticeArea::Warning,
                    "Mismatched lower-upper word formation character pair:"
                    "\n\t\t\twill ignore character %c.",
                    c);
      return;
    }
    if (upper_.find(u) != std::string::npos) {
      report_notice(notices, NoticeArea::Warning,
                    "Upper case character %c already used in a \\luwfc field:"
                    "\n\t\t\twill ignore it and its lowercase mate %c.",
                    u, c);
      lower_.pop_back();
      if (added) word_chars.pop_back();
      continue;
    }
    upper_.push_back(u);
    append_word_char(word_chars, u, notices);
  }
}

void CasePairBuilder::finish_case_pairs(TextControl& control, std::FILE* listing) const {
  control.special_lower = lower_;
  control.special_upper = upper_;
  if (lower_.empty() || !listing) return;
  std::fprintf(listing, "\n\t      Special lowercase alphas = %s", lower_.c_str());
  std::fprintf(listing, "\n\tCorresponding uppercase alphas = %s", upper_.c_str());
}

CaseMap::CaseMap() {
  for (int c = 0; c < 256; ++c) lower_[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) {
    flags_[c] = LETTER | UPPER;
    flags_[c - 'A' + 'a'] = LETTER;
    lower_[c] = static_cast<unsigned char>(c - 'A' + 'a');
  }
}

CaseMap::CaseMap(std::string_view special_lower, std::string_view special_upper) : CaseMap() {
  for (std::size_t i = 0; i < special_lower.size() && i < special_upper.size(); ++i) {
    const auto lo = static_cast<unsigned char>(special_lower[i]);
    const auto up = static_cast<unsigned char>(special_upper[i]);
    flags_[lo] |= LETTER;
    flags_[up] |= LETTER | UPPER;
    lower_[up] = lo;
  }
}

std::int16_t CaseMap::fold_case(std::string& word, bool note_capitals,
                                bool mark_internal_caps) const {
  if (!note_capitals) return 0;
  // Most words have no capital: only capitals change, and without one the
  // code is 0 whatever the letters.
  std::uint8_t seen = 0;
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
    ch = static_cast<char>(lower_[c]);
  }
  if (letters > 0 && letters == capitals) return CAP_ALL;
  if (mark_internal_caps && mask > 4) return static_cast<std::int16_t>(mask);
  return first_upper ? CAP_FIRST : 0;
}

}  // namespace varno
