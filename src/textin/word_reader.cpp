// The word reader cuts a text into records of three texts around one word.
//
// Leading part: everything before the next word goes to the format text:
// format markers with the fields they skip, bar codes, punctuation and white
// space. The word is the run of word characters that follows; a bar code
// ends it. The trailing part is the punctuation and the bar codes glued to
// the word, then the white space after them; whatever follows belongs to the
// next record. The texts are appended to the record's own strings, so a
// reused record allocates nothing once its strings are large enough, and no
// text has a length limit.
//
// Input is read in blocks of BLOCK bytes; the last KEEP bytes of a block are
// kept in front of the next, so that up to two characters can be pushed back
// across a block boundary.
#include "textin/word_reader.h"

#include <algorithm>

#include <cstring>

#include "common/text_scan.h"

namespace varno {

namespace {

// The text changes may make a word twice as long, and a short word as long
// as this. Runaway insertions stop there: every later change, and every
// environment test in it, would otherwise scan tens of thousands of
// characters for one word.
constexpr std::size_t TEXT_CHANGE_ROOM = 299;

}  // namespace

void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       std::FILE* notices) {
  record.analysis_form = record.word;
  if (!control.text_changes.empty())
    apply_changes(record.analysis_form, control.text_changes, scratch, notices,
                  std::max(TEXT_CHANGE_ROOM, 2 * record.word.size()));
}

bool marker_listed(std::string_view marker, const std::vector<std::string>& list) {
  for (const std::string& m : list)
    if (m == marker) return true;
  return false;
}

WordReader::WordReader(std::FILE* in, const TextControl& control, const WordReaderStreams& streams,
                       std::size_t held_text_limit)
    : in_(in),
      control_(control),
      streams_(streams),
      case_map_(control.special_lower, control.special_upper),
      marker_char_(control.format_marker ? static_cast<unsigned char>(control.format_marker) : NONE),
      bar_(control.bar_char ? static_cast<unsigned char>(control.bar_char) : NONE),
      limit_(held_text_limit),
      buffer_(new unsigned char[KEEP + BLOCK]) {
  for (char c : control.word_chars) char_class_[static_cast<unsigned char>(c)] |= WORD;
  for (char c : control.bar_codes) char_class_[static_cast<unsigned char>(c)] |= BAR_CODE;
  if (control.format_marker) char_class_[static_cast<unsigned char>(control.format_marker)] |= SPECIAL;
  if (control.bar_char) char_class_[static_cast<unsigned char>(control.bar_char)] |= SPECIAL;
  for (const auto* list : {&control.include_markers, &control.exclude_markers})
    for (const std::string& m : *list) marker_room_ = std::max(marker_room_, m.size() + 1);
  std::memset(buffer_.get(), 0, KEEP);
}

int WordReader::refill() {
  if (at_end_) return END;
  // Called only when every byte has been read: the last KEEP of them move to
  // the front, where unget finds them whether or not more input comes.
  std::memmove(buffer_.get(), buffer_.get() + len_ - KEEP, KEEP);
  pos_ = len_ = KEEP;
  const std::size_t got = std::fread(buffer_.get() + KEEP, 1, BLOCK, in_);
  if (got == 0) {
    at_end_ = true;
    return END;
  }
  len_ = KEEP + got;
  return buffer_[pos_++];
}

bool WordReader::read_marker(std::string& format) {
  resume_ = Resume::LEADING;
  int n;
  while ((n = get()) != END && !is_white(static_cast<unsigned char>(n)) && n != marker_char_) {
    if (full(format, 1)) {
      unget();
      resume_ = Resume::MARKER;
      return true;
    }
    format.push_back(static_cast<char>(n));
    if (marker_.size() < marker_room_) marker_.push_back(static_cast<char>(n));
  }
  if (n == END) return true;
  const bool skipped =
      (!control_.include_markers.empty() && !marker_listed(marker_, control_.include_markers)) ||
      marker_listed(marker_, control_.exclude_markers);
  if (!skipped || n != marker_char_) {
    // Read again after a cut, this byte ends the marker once more.
    if (full(format, 1)) {
      unget();
      resume_ = Resume::MARKER;
      return true;
    }
    format.push_back(static_cast<char>(n));
  }
  if (!skipped) return false;
  if (n == marker_char_) {
    unget();
    return false;
  }
  return skip_field(format);
}

bool WordReader::skip_field(std::string& format) {
  resume_ = Resume::LEADING;
  // The skipped field runs up to the next marker character.
  int n;
  while ((n = get()) != END) {
    if (n == marker_char_) {
      unget();
      return false;
    }
    if (full(format, 1)) {
      unget();
      resume_ = Resume::SKIPPED_FIELD;
      return true;
    }
    format.push_back(static_cast<char>(n));
  }
  return true;
}

bool WordReader::read_word(WordRecord& record) {
  std::string& format = record.format_text;
  switch (resume_) {
    case Resume::LEADING: break;
    case Resume::MARKER:
      if (read_marker(format)) return !format.empty();
      break;
    case Resume::SKIPPED_FIELD:
      if (skip_field(format)) return !format.empty();
      break;
    case Resume::TRAILING: {
      // The previous word's trailing text goes on in a record of its own.
      const int c = get();
      if (c != END) read_trailing(c, format);
      return !format.empty();
    }
  }
  int c;

  // Leading part.
  for (;;) {
    c = get();
    if (c == END) return !format.empty();
    if (c == marker_char_) {
      if (full(format, 1)) {
        unget();
        return true;
      }
      format.push_back(static_cast<char>(c));
      marker_.assign(1, static_cast<char>(c));
      if (read_marker(format)) return true;
      continue;
    }
    if (c == bar_) {
      const int n = get();
      // A bar code, or a byte that is no word character, joins the bar.
      const std::size_t joined = n != END && (is_bar_code(n) || !is_word_char(n)) ? 2 : 1;
      if (full(format, joined)) {
        if (n != END) unget();
        unget();
        return true;
      }
      format.push_back(static_cast<char>(bar_));
      if (n == END) return true;
      if (is_bar_code(n)) {
        format.push_back(static_cast<char>(n));
        continue;
      }
      c = n;  // handled as any character, never as a marker or bar
    }
    if (is_word_char(c)) break;
    if (full(format, 1)) {
      unget();
      return true;
    }
    format.push_back(static_cast<char>(c));
    // Plain text up to the next word, marker or bar character.
    take_run(WORD | SPECIAL, 0, format, limit_ > format.size() ? limit_ - format.size() : 0);
  }

  // The word.
  std::string& word = record.word;
  word.push_back(static_cast<char>(c));
  for (;;) {
    // Word characters other than the bar character continue the word.
    take_run(WORD | SPECIAL, WORD, word);
    c = get();
    if (c == END) {
      record.capitalisation =
          case_map_.fold_case(word, control_.note_capitals, control_.mark_internal_caps);
      return true;
    }
    if (c == bar_ && is_bar_code(peek())) break;
    if (!is_word_char(c)) break;
    word.push_back(static_cast<char>(c));
  }
  record.capitalisation =
      case_map_.fold_case(word, control_.note_capitals, control_.mark_internal_caps);
  read_trailing(c, record.trailing_text);
  return true;
}

void WordReader::read_trailing(int c, std::string& text) {
  resume_ = Resume::LEADING;
  // Punctuation and bar codes glued to the word... (A cut in the white space
  // goes on here too: its first byte, white space, passes straight on.)
  for (;;) {
    if (c == bar_) {
      const int n = get();
      if (n == END) break;
      if (is_bar_code(n)) {
        if (full(text, 2)) {
          unget();
          unget();
          resume_ = Resume::TRAILING;
          return;
        }
        text.push_back(static_cast<char>(bar_));
        text.push_back(static_cast<char>(n));
        if ((c = get()) == END) break;
        continue;
      }
      unget();
    }
    if (is_word_char(c) || is_white(static_cast<unsigned char>(c))) break;
    if (full(text, 1)) {
      unget();
      resume_ = Resume::TRAILING;
      return;
    }
    text.push_back(static_cast<char>(c));
    if ((c = get()) == END) break;
  }
  // ...then the white space after them.
  while (c != END && is_white(static_cast<unsigned char>(c))) {
    if (full(text, 1)) {
      unget();
      resume_ = Resume::TRAILING;
      return;
    }
    text.push_back(static_cast<char>(c));
    c = get();
  }
  if (c != END) unget();
}

bool WordReader::next_word(WordRecord& record) {
  record.clear();
  if (!read_word(record)) {
    if (streams_.count_at_end && !count_written_)
      std::fprintf(streams_.count, "\nINPUT: %ld word%s processed.\n", words_read_,
                   words_read_ == 1 ? "" : "s");
    count_written_ = true;
    return false;
  }
  if (record.has_word()) {
    set_analysis_form(record, control_, scratch_, streams_.notices);
    ++words_read_;
  }
  return true;
}

}  // namespace varno
