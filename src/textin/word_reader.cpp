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
#include "common/utf8.h"

namespace varno {

namespace {

// The text changes may make a word twice as long, and a short word as long
// as this. Runaway insertions stop there: every later change, and every
// environment test in it, would otherwise scan tens of thousands of
// characters for one word.
constexpr std::size_t TEXT_CHANGE_ROOM = 299;

}  // namespace

void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       NfcBuffer& nfc, std::FILE* notices) {
  const bool utf8 = control.encoding == Encoding::UTF8;
  if (utf8) {
    record.analysis_form = to_nfc(record.word, nfc);
  } else {
    record.analysis_form = record.word;
  }
  if (!control.text_changes.empty()) {
    const std::size_t word_length = utf8 ? count_chars(record.word) : record.word.size();
    apply_changes(record.analysis_form, control.text_changes, scratch, notices,
                  std::max(TEXT_CHANGE_ROOM, 2 * word_length));
    // A change may have put a letter beside a combining mark.
    if (utf8) normalize_nfc(record.analysis_form, nfc);
  }
}

void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       std::FILE* notices) {
  NfcBuffer nfc;
  set_analysis_form(record, control, scratch, nfc, notices);
}

void fold_word(WordRecord& record, const CaseMap& case_map, const TextControl& control,
               std::string& scratch) {
  if (control.encoding == Encoding::UTF8) {
    record.capitalisation = case_map.fold_case_utf8(record.word, control.note_capitals,
                                                    control.mark_internal_caps, scratch);
  } else {
    record.capitalisation =
        case_map.fold_case(record.word, control.note_capitals, control.mark_internal_caps);
  }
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
      finisher_(control),
      marker_char_(control.format_marker ? static_cast<int>(control.format_marker) : NONE),
      bar_(control.bar_char ? static_cast<int>(control.bar_char) : NONE),
      utf8_(control.encoding == Encoding::UTF8),
      limit_(held_text_limit),
      buffer_(new unsigned char[KEEP + BLOCK]) {
  if (utf8_) {
    // Characters from 128 up are looked up by wide_class; the letters of
    // ASCII are word characters like every letter.
    for (int c = 0; c < 128; ++c)
      if (is_letter_or_mark(static_cast<char32_t>(c))) char_class_[c] |= WORD;
    const auto split = [this](std::string_view chars, std::uint8_t flag,
                              std::vector<char32_t>& wide) {
      for (std::size_t i = 0; i < chars.size();) {
        const DecodedChar d = decode_char(chars, i);
        i += d.length;
        if (d.code < 128) {
          char_class_[d.code] |= flag;
        } else if (d.valid()) {
          wide.push_back(d.code);
        }
      }
      std::sort(wide.begin(), wide.end());
    };
    split(control.word_chars, WORD, wide_word_chars_);
    split(control.bar_codes, BAR_CODE, wide_bar_codes_);
  } else {
    for (char c : control.word_chars) char_class_[static_cast<unsigned char>(c)] |= WORD;
    for (char c : control.bar_codes) char_class_[static_cast<unsigned char>(c)] |= BAR_CODE;
  }
  // A UTF-8 run's special characters from 128 up are found by wide_class.
  const char32_t table_end = utf8_ ? 128 : 256;
  if (control.format_marker && control.format_marker < table_end)
    char_class_[control.format_marker] |= SPECIAL;
  if (control.bar_char && control.bar_char < table_end) char_class_[control.bar_char] |= SPECIAL;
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

std::uint8_t WordReader::wide_class(int c) const {
  if (c >= INVALID_BYTE) return 0;
  const auto code = static_cast<char32_t>(c);
  std::uint8_t flags = 0;
  if (is_letter_or_mark(code) ||
      std::binary_search(wide_word_chars_.begin(), wide_word_chars_.end(), code))
    flags |= WORD;
  if (!wide_bar_codes_.empty() &&
      std::binary_search(wide_bar_codes_.begin(), wide_bar_codes_.end(), code))
    flags |= BAR_CODE;
  if (c == marker_char_ || c == bar_) flags |= SPECIAL;
  return flags;
}

void WordReader::refill_utf8() {
  if (at_end_) return;
  // The last KEEP bytes before pos_ stay, for unget, and so do the bytes not
  // read yet.
  const std::size_t keep_from = pos_ > KEEP ? pos_ - KEEP : 0;
  if (!invalid_noted_) {
    for (std::size_t i = 0; i < keep_from; ++i) newlines_dropped_ += buffer_[i] == '\n';
  }
  std::memmove(buffer_.get(), buffer_.get() + keep_from, len_ - keep_from);
  len_ -= keep_from;
  pos_ -= keep_from;
  while (len_ - pos_ < 4) {
    const std::size_t got = std::fread(buffer_.get() + len_, 1, KEEP + BLOCK - len_, in_);
    if (got == 0) {
      at_end_ = true;
      return;
    }
    len_ += got;
  }
}

void WordReader::note_invalid_byte() {
  invalid_noted_ = true;
  long line = 1 + newlines_dropped_;
  for (std::size_t i = 0; i < pos_; ++i) line += buffer_[i] == '\n';
  // The front of the first block holds no input, only zero bytes.
  std::fprintf(streams_.count,
               "\nVARNO: Warning -- invalid UTF-8 on line %ld of %s is kept as it "
               "stands\n",
               line, streams_.input_name);
}

int WordReader::get_utf8() {
  if (len_ - pos_ < 4) {
    refill_utf8();
    if (pos_ == len_) return END;
  }
  const unsigned char b = buffer_[pos_];
  int c = b;
  std::uint32_t length = 1;
  if (b >= 0x80) {
    const DecodedChar d = decode_multibyte(
        std::string_view(reinterpret_cast<const char*>(buffer_.get()) + pos_, len_ - pos_), 0);
    if (d.valid()) {
      c = static_cast<int>(d.code);
      length = d.length;
    } else {
      if (!invalid_noted_ && streams_.count) note_invalid_byte();
      c = INVALID_BYTE + b;
    }
  }
  pos_ += length;
  last_length_ = {length, last_length_[0]};
  return c;
}

template <bool U>
bool WordReader::read_marker(std::string& format) {
  resume_ = Resume::LEADING;
  int n;
  while ((n = get<U>()) != END && !(n < 128 && is_white(static_cast<char>(n))) &&
         n != marker_char_) {
    if (full(format, width<U>(n))) {
      unget<U>();
      resume_ = Resume::MARKER;
      return true;
    }
    put<U>(format, n);
    if (marker_.size() < marker_room_) put<U>(marker_, n);
  }
  if (n == END) return true;
  const bool skipped =
      (!control_.include_markers.empty() && !marker_listed(marker_, control_.include_markers)) ||
      marker_listed(marker_, control_.exclude_markers);
  if (!skipped || n != marker_char_) {
    // Read again after a cut, this byte ends the marker once more.
    if (full(format, width<U>(n))) {
      unget<U>();
      resume_ = Resume::MARKER;
      return true;
    }
    put<U>(format, n);
  }
  if (!skipped) return false;
  if (n == marker_char_) {
    unget<U>();
    return false;
  }
  return skip_field<U>(format);
}

template <bool U>
bool WordReader::skip_field(std::string& format) {
  resume_ = Resume::LEADING;
  // The skipped field runs up to the next marker character.
  int n;
  while ((n = get<U>()) != END) {
    if (n == marker_char_) {
      unget<U>();
      return false;
    }
    if (full(format, width<U>(n))) {
      unget<U>();
      resume_ = Resume::SKIPPED_FIELD;
      return true;
    }
    put<U>(format, n);
  }
  return true;
}

template <bool U>
bool WordReader::read_word(WordRecord& record) {
  std::string& format = record.format_text;
  switch (resume_) {
    case Resume::LEADING:
      break;
    case Resume::MARKER:
      if (read_marker<U>(format)) return !format.empty();
      break;
    case Resume::SKIPPED_FIELD:
      if (skip_field<U>(format)) return !format.empty();
      break;
    case Resume::TRAILING: {
      // The previous word's trailing text goes on in a record of its own.
      const int c = get<U>();
      if (c != END) read_trailing<U>(c, format);
      return !format.empty();
    }
  }
  int c;

  // Leading part.
  for (;;) {
    c = get<U>();
    if (c == END) return !format.empty();
    if (c == marker_char_) {
      if (full(format, width<U>(c))) {
        unget<U>();
        return true;
      }
      put<U>(format, c);
      marker_.clear();
      put<U>(marker_, c);
      if (read_marker<U>(format)) return true;
      continue;
    }
    if (c == bar_) {
      const int n = get<U>();
      // A bar code, or a byte that is no word character, joins the bar.
      const std::size_t joined =
          width<U>(bar_) +
          (n != END && (is_bar_code<U>(n) || !is_word_char<U>(n)) ? width<U>(n) : 0);
      if (full(format, joined)) {
        if (n != END) unget<U>();
        unget<U>();
        return true;
      }
      put<U>(format, bar_);
      if (n == END) return true;
      if (is_bar_code<U>(n)) {
        put<U>(format, n);
        continue;
      }
      c = n;  // handled as any character, never as a marker or bar
    }
    if (is_word_char<U>(c)) break;
    if (full(format, width<U>(c))) {
      unget<U>();
      return true;
    }
    put<U>(format, c);
    // Plain text up to the next word, marker or bar character.
    take_run<U>(WORD | SPECIAL, 0, format, limit_ > format.size() ? limit_ - format.size() : 0);
  }

  // The word.
  std::string& word = record.word;
  put<U>(word, c);
  for (;;) {
    // Word characters other than the bar character continue the word.
    take_run<U>(WORD | SPECIAL, WORD, word);
    c = get<U>();
    if (c == END) return true;
    if (c == bar_ && is_bar_code<U>(peek<U>())) break;
    if (!is_word_char<U>(c)) break;
    put<U>(word, c);
  }
  read_trailing<U>(c, record.trailing_text);
  return true;
}

template <bool U>
void WordReader::read_trailing(int c, std::string& text) {
  resume_ = Resume::LEADING;
  // Punctuation and bar codes glued to the word... (A cut in the white space
  // goes on here too: its first byte, white space, passes straight on.)
  for (;;) {
    if (c == bar_) {
      const int n = get<U>();
      if (n == END) break;
      if (is_bar_code<U>(n)) {
        if (full(text, width<U>(bar_) + width<U>(n))) {
          unget<U>();
          unget<U>();
          resume_ = Resume::TRAILING;
          return;
        }
        put<U>(text, bar_);
        put<U>(text, n);
        if ((c = get<U>()) == END) break;
        continue;
      }
      unget<U>();
    }
    if (is_word_char<U>(c) || (c < 128 && is_white(static_cast<char>(c)))) break;
    if (full(text, width<U>(c))) {
      unget<U>();
      resume_ = Resume::TRAILING;
      return;
    }
    put<U>(text, c);
    if ((c = get<U>()) == END) break;
  }
  // ...then the white space after them.
  while (c != END && (c < 128 && is_white(static_cast<char>(c)))) {
    if (full(text, width<U>(c))) {
      unget<U>();
      resume_ = Resume::TRAILING;
      return;
    }
    put<U>(text, c);
    c = get<U>();
  }
  if (c != END) unget<U>();
}

bool WordReader::next_word(WordRecord& record) {
  if (!cut_word(record)) return false;
  if (record.has_word()) finisher_.finish(record, streams_.notices);
  return true;
}

void WordReader::write_count() {
  if (!count_written_)
    std::fprintf(streams_.count, "\nINPUT: %ld word%s processed.\n", words_read_,
                 words_read_ == 1 ? "" : "s");
  count_written_ = true;
}

bool WordReader::cut_word(WordRecord& record) {
  record.clear();
  if (!(utf8_ ? read_word<true>(record) : read_word<false>(record))) {
    if (streams_.count_at_end) write_count();
    return false;
  }
  if (record.has_word()) ++words_read_;
  return true;
}

}  // namespace varno
