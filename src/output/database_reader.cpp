/*
 * Reads an output database forward from one stream and checks the form of each record on the way.
 * next() pulls lines through read_line(), which counts them and notes when the file ends in the
 * middle of one; parse_result_notation() splits the \a and \d texts into strings, and the other
 * fields are kept as written or read as a number. A failed check ends in broken(), whose flag
 * makes later calls of next() return at once, so a caller loops until it gets something other than
 * RECORD.
 */
#include "output/database_reader.h"

#include <charconv>

namespace varno {

namespace {

// The fields a record may hold after its \a line, in the order written.
constexpr std::string_view FIELD_ORDER[] = {"\\d ", "\\w ", "\\f ", "\\c ", "\\n "};

// The index serves next() both for its order check and as the case of its switch, so FIELD_ORDER
// and that switch must change together. The space after the letter is part of the match: a bare \w
// gives -1.
int field_position(std::string_view line) {
  for (int i = 0; i < static_cast<int>(std::size(FIELD_ORDER)); ++i) {
    if (line.starts_with(FIELD_ORDER[i])) return i;
  }
  return -1;
}

// Cuts the strings of `text`, each closed by `marker`; false when the text
// does not end with a marker.
bool cut_closed_strings(std::string_view text, std::string_view marker,
                        std::vector<std::string>& strings) {
  while (!text.empty()) {
    const std::size_t close = text.find(marker);
    if (close == std::string_view::npos) return false;
    strings.emplace_back(text.substr(0, close));
    text.remove_prefix(close + marker.size());
  }
  return true;
}

}  // namespace

bool parse_result_notation(std::string_view text, std::string_view marker,
                           std::vector<std::string>& strings, std::string& zero_word) {
  strings.clear();
  zero_word.clear();
  // Without a leading marker the whole text is one string, even when it is empty.
  if (!text.starts_with(marker)) {
    strings.emplace_back(text);
    return true;
  }
  const std::size_t open = marker.size();
  const std::size_t close = text.find(marker, open);
  if (close == std::string_view::npos || close == open) return false;
  const std::string_view digits = text.substr(open, close - open);
  unsigned long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // from_chars stops at the first character that is no digit, so the end test is what refuses a
  // count such as 2x.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  const std::string_view rest = text.substr(close + marker.size());
  if (count == 0) {
    // The word may hold the marker itself; only the last one closes it.
    if (!rest.ends_with(marker)) return false;
    zero_word = std::string(rest.substr(0, rest.size() - marker.size()));
    return true;
  }
  // A count of 1 is refused because a single string is written without markers. With the marker %,
  // %2%ab%cd% leaves ab%cd% to cut, which gives two strings and matches; %3%ab%cd% fails the
  // comparison below.
  if (count == 1 || !cut_closed_strings(rest, marker, strings)) return false;
  return strings.size() == count;
}

bool DatabaseReader::read_line(std::string& line) {
  line.clear();
  int c = std::getc(in_);
  if (c == EOF) return false;
  ++line_;
  for (; c != EOF && c != '\n'; c = std::getc(in_)) line.push_back(static_cast<char>(c));
  // A last line without a line feed still returns true; this flag alone tells next() that it was
  // cut.
  cut_off_ = c == EOF;
  // A written record never holds a raw carriage return (it is escaped), so
  // one before the line feed is a line end from another system.
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

DatabaseReader::Status DatabaseReader::broken(int line, std::string text) {
  failed_ = true;
  error_line_ = line;
  error_ = std::move(text);
  return Status::BROKEN;
}

DatabaseReader::Status DatabaseReader::next(DatabaseRecord& record) {
  if (failed_) return Status::BROKEN;
  record = DatabaseRecord{};
  std::string line;
  if (!read_line(line)) return Status::END;
  record.line = line_;
  const auto truncated = [&] {
    return broken(line_, "the database ends inside the record that begins on line " +
                             std::to_string(record.line));
  };
  if (cut_off_) return truncated();
  if (!line.starts_with("\\a ")) return broken(line_, "a record must begin with an \\a field");
  if (!parse_result_notation(std::string_view(line).substr(3), marker_, record.analyses,
                             record.failed_word)) {
    return broken(
        line_, std::string("the \\a field is not in result notation with the marker ") + marker_);
  }
  // Copied now, because the loop below reads the following fields into the same string.
  record.analysis_line = line;

  int last_field = -1;
  std::string* escaped = nullptr;  // the \f or \n text that a tab line continues
  for (;;) {
    // Only an empty line ends a record properly, so the end of the file breaks it here even after
    // a complete field.
    if (!read_line(line) || cut_off_) return truncated();
    if (line.empty()) break;
    if (line.front() == '\t') {
      if (!escaped) return broken(line_, "a continuation line follows no \\f or \\n field");
      escaped->append("\n").append(line);
      continue;
    }
    const int field = field_position(line);
    if (field < 0) return broken(line_, "not a field of an output record");
    // Starting from -1 lets any field come first; the comparison then refuses a repeat as well as
    // a step back, such as \w (1) after \f (2).
    if (field <= last_field) return broken(line_, "a field repeated or out of order");
    last_field = field;
    escaped = nullptr;
    const std::string_view text = std::string_view(line).substr(3);
    switch (field) {
      case 0: {
        std::string none;
        if (!record.analysed() ||
            !parse_result_notation(text, marker_, record.decompositions, none) ||
            record.decompositions.size() != record.analyses.size()) {
          return broken(line_, "the \\d field does not match the \\a field");
        }
        record.decomposition_line = line;
        break;
      }
      case 1:
        record.word = std::string(text);
        break;
      case 2:
        // Points into the caller's record, so tab lines are appended straight to the field.
        escaped = &(record.format_text = text);
        break;
      case 3: {
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), record.capitalisation);
        if (error != std::errc() || end != text.data() + text.size() || record.capitalisation == 0)
          return broken(line_, "the \\c field holds no capitalisation code");
        break;
      }
      default:
        escaped = &(record.trailing_text = text);
        break;
    }
  }
  // Reported on the line of the \a field, since a missing field has no line of its own.
  if (record.analysed() && record.decomposition_line.empty()) {
    return broken(record.line, "an analysed record without a \\d field");
  }
  return Status::RECORD;
}

}  // namespace varno
