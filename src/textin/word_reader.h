// The word reader: cuts the input text into words, each with the text before
// it (format markers and their fields, punctuation, white space, bar codes)
// and the punctuation and white space glued after it.
//
// Every byte of the input ends up in exactly one of the three texts of one
// record, so the text can be rebuilt from the records. Words of any length
// are taken whole, and so is the analysis form: the text changes run on the
// whole word, and only a change that would make it longer than twice the
// word (or than 299 characters, for a shorter word) is left out, with a
// notice. The text around the words is held up to a bound: when the text
// before a word, or the trailing text after one, would pass it, what was
// gathered is handed out as a record without a word and the text goes on in
// the next record, read exactly as if it had not been cut. So a text without
// words (a device such as /dev/zero) is read in flat memory.
//
// A UTF-8 run reads characters (code points) rather than bytes: every letter
// and combining mark forms words, beside the \wfc additions; a byte that is
// not part of valid UTF-8 is never part of a word but stays, as it stands,
// in the text around the words. The word is lower-cased by the Unicode case
// mappings and its analysis form is in NFC. The reader is chosen once per
// run: the 8-bit path is the code it always was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "textin/case_pairs.h"
#include "textin/text_control.h"
#include "textin/word_record.h"

namespace varno {

// The most text a record holds before a word, or after one: a record
// without a word takes what would pass it.
inline constexpr std::size_t HELD_TEXT_LIMIT = 1'048'576;

// True when `list` holds a string equal to `marker`.
bool marker_listed(std::string_view marker, const std::vector<std::string>& list);

// Lower-cases the record's word through `case_map` (made in the encoding of
// `control`) and sets its capitalisation code, as the reader does for every
// word: in a UTF-8 run by characters, with `scratch` as room.
void fold_word(WordRecord& record, const CaseMap& case_map, const TextControl& control,
               std::string& scratch);

// Sets the record's analysis form: its word after the text changes of
// `control`, with their notices to `notices`. In a UTF-8 run the word is
// put in NFC before the changes and again after them.
void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       std::FILE* notices);
void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       NfcBuffer& nfc, std::FILE* notices);

// Finishes the words the reader cuts: lower-cases each, sets its
// capitalisation code and its analysis form. Nothing in it depends on the
// words before, so each thread that analyses words can finish its own with
// a finisher of its own; `control` must outlive it.
class WordFinisher {
 public:
  explicit WordFinisher(const TextControl& control)
      : control_(control),
        case_map_(control.special_lower, control.special_upper, control.encoding) {}
  WordFinisher(TextControl&& control) = delete;

  // Folds the word of `record` (as cut) and sets its analysis
  // form, with the notices of the text changes to `notices`.
  void finish(WordRecord& record, std::FILE* notices) {
    fold_word(record, case_map_, control_, fold_scratch_);
    set_analysis_form(record, control_, scratch_, nfc_, notices);
  }

 private:
  const TextControl& control_;
  CaseMap case_map_;
  ChangeScratch scratch_;
  NfcBuffer nfc_;
  std::string fold_scratch_;
};

// True when a reader under `control` writes nothing while it reads and
// finishes words (only the count at the end): an 8-bit text has no invalid
// bytes to report, and only text changes write notices.
inline bool reading_writes_nothing(const TextControl& control) {
  return control.encoding != Encoding::UTF8 && control.text_changes.empty();
}

// Where the reader writes: `count` receives the "\nINPUT: %d word%s
// processed.\n" line at the end of the text when `count_at_end` is set (the
// program sets it when standard output is not a terminal); `notices`
// receives the notices of the text changes. The program passes standard
// error, standard output and !isatty(1). A UTF-8 run writes "\nVARNO:
// Warning -- invalid UTF-8 on line %d of %s is kept as it stands\n", naming
// `input_name`, to `count` at the first invalid byte of the text.
struct WordReaderStreams {
  std::FILE* count;
  std::FILE* notices;
  bool count_at_end;
  const char* input_name = "the input";
};

// Reads one input stream under frozen settings. The stream is read in large
// blocks, so nothing else may read it while the reader works. Create one per
// input; `control` must outlive the reader.
class WordReader {
 public:
  // `held_text_limit` bounds the text of a record (HELD_TEXT_LIMIT for the
  // program; a small bound lets a fuzz target reach every cut). A bar code is
  // never parted, so a bound below 2 may be passed by one byte.
  WordReader(std::FILE* in, const TextControl& control, const WordReaderStreams& streams,
             std::size_t held_text_limit = HELD_TEXT_LIMIT);
  // The reader keeps a reference to the settings: a temporary would dangle.
  WordReader(std::FILE* in, TextControl&& control, const WordReaderStreams& streams,
             std::size_t held_text_limit = HELD_TEXT_LIMIT) = delete;

  // Fills `record` with the next word and the text around it, reusing its
  // strings' storage; the analyses and decompositions are emptied. False at
  // the end of the text (the record is then empty), and on every call after.
  // The first false writes the word count (see WordReaderStreams).
  bool next_word(WordRecord& record);

  // next_word without finishing the word: it is left as it stands in the
  // text, with no analysis form, for a WordFinisher to finish (the only
  // part of a word's reading that may run out of text order).
  bool cut_word(WordRecord& record);

  // The number of records handed out with a word.
  long words_read() const { return words_read_; }

  // Writes the word count line to the count stream, unless it was written
  // already: for a caller that reads ahead of what it writes, so it passes
  // `count_at_end` false and writes the count after its last record.
  void write_count();

 private:
  static constexpr int END = -1;
  static constexpr int NONE = -2;  // never returned by get()
  // What a UTF-8 reader's get() gives for a byte that is not valid UTF-8:
  // this plus the byte, above every code point.
  static constexpr int INVALID_BYTE = 0x110000;
  // Bytes of the previous block kept in front of the next one, so that the
  // last two characters read can always be pushed back.
  static constexpr std::size_t KEEP = 8;
  static constexpr std::size_t BLOCK = std::size_t{64} * 1024;

  // The reading itself, one instance per encoding (U: UTF-8).
  template <bool U>
  bool read_word(WordRecord& record);
  template <bool U>
  int get() {
    if constexpr (U) {
      return get_utf8();
    } else {
      return pos_ < len_ ? buffer_[pos_++] : refill();
    }
  }
  // Pushes back the last character read (at most two in a row).
  template <bool U>
  void unget() {
    if constexpr (U) {
      pos_ -= last_length_[0];
      last_length_[0] = last_length_[1];
    } else {
      --pos_;
    }
  }
  int refill();
  int get_utf8();
  // Makes the buffer hold at least 4 bytes from pos_ on, or all that is left.
  void refill_utf8();
  void note_invalid_byte();
  // The character after a bar character, read and pushed back.
  template <bool U>
  int peek() {
    const int c = get<U>();
    if (c != END) unget<U>();
    return c;
  }
  template <bool U>
  std::uint8_t class_of(int c) const {
    if constexpr (U) {
      return c < 128 ? char_class_[c] : wide_class(c);
    } else {
      return char_class_[c];
    }
  }
  std::uint8_t wide_class(int c) const;
  template <bool U>
  bool is_word_char(int c) const {
    return c >= 0 && (class_of<U>(c) & WORD) != 0;
  }
  template <bool U>
  bool is_bar_code(int c) const {
    return c >= 0 && (class_of<U>(c) & BAR_CODE) != 0;
  }
  // Appends the character `c` as it stood in the text.
  template <bool U>
  static void put(std::string& text, int c) {
    if constexpr (U) {
      if (c < 128) {
        text.push_back(static_cast<char>(c));
      } else if (c >= INVALID_BYTE) {
        text.push_back(static_cast<char>(c - INVALID_BYTE));
      } else {
        append_char(text, static_cast<char32_t>(c));
      }
    } else {
      text.push_back(static_cast<char>(c));
    }
  }
  // The bytes that put<U> appends for `c`.
  template <bool U>
  static std::size_t width(int c) {
    if constexpr (U) {
      if (c < 0x80 || c >= INVALID_BYTE) return 1;
      return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    } else {
      return 1;
    }
  }
  // True when `text` holds something and `more` bytes would take it past the
  // bound: the record is then handed out first.
  bool full(const std::string& text, std::size_t more) const {
    return !text.empty() && text.size() + more > limit_;
  }
  // The marker from the byte after its marker character on, then the field
  // it skips: true when the record ended in them (at the end of the input,
  // or cut with resume_ saying where to go on).
  template <bool U>
  bool read_marker(std::string& format);
  template <bool U>
  bool skip_field(std::string& format);
  // The trailing part from `c` (already read) on, appended to `text`.
  template <bool U>
  void read_trailing(int c, std::string& text);

  // Where the next record goes on when the previous one was cut at the bound.
  enum class Resume : std::uint8_t { LEADING, MARKER, SKIPPED_FIELD, TRAILING };

  static constexpr std::uint8_t WORD = 1;
  static constexpr std::uint8_t BAR_CODE = 2;
  static constexpr std::uint8_t SPECIAL = 4;  // the marker or the bar character

  // Consumes the bytes from the current position while their class masked
  // with `mask` equals `want`, appending them to `text`; stops at the end of
  // the buffer. The last byte taken can still be pushed back.
  // Takes at most `most` bytes. A UTF-8 reader takes only bytes below 128
  // here: the caller's loop reads the other characters one at a time.
  template <bool U>
  void take_run(std::uint8_t mask, std::uint8_t want, std::string& text,
                std::size_t most = static_cast<std::size_t>(-1)) {
    // In locals: a member would be stored at every byte, as the class
    // table's bytes might alias it.
    const std::size_t start = pos_;
    const std::size_t stop = len_ - pos_ > most ? pos_ + most : len_;
    const unsigned char* const bytes = buffer_.get();
    const std::uint8_t* const classes = char_class_.data();
    std::size_t at = start;
    if constexpr (U) {
      while (at < stop && bytes[at] < 0x80 && (classes[bytes[at]] & mask) == want) ++at;
      if (at - start >= 2) last_length_ = {1, 1};
      if (at - start == 1) last_length_ = {1, last_length_[0]};
    } else {
      while (at < stop && (classes[bytes[at]] & mask) == want) ++at;
    }
    pos_ = at;
    text.append(reinterpret_cast<const char*>(bytes) + start, at - start);
  }

  std::FILE* in_;
  const TextControl& control_;
  WordReaderStreams streams_;
  WordFinisher finisher_;
  // UTF-8: bytes 128 up are no characters of their own, so they have no
  // class here; wide_class looks at the characters from 128 up.
  std::array<std::uint8_t, 256> char_class_{};
  std::vector<char32_t> wide_word_chars_;           // sorted \wfc additions from 128 up
  std::vector<char32_t> wide_bar_codes_;            // sorted
  std::array<std::uint32_t, 2> last_length_{1, 1};  // of the last two characters read
  long newlines_dropped_ = 0;                       // in the bytes that left the buffer
  bool invalid_noted_ = false;
  // The marker and bar characters, or NONE when switched off.
  int marker_char_;
  int bar_;
  bool utf8_;
  std::size_t limit_;
  // The marker being read, kept up to one byte more than the longest listed
  // marker: a longer one matches none.
  std::string marker_;
  std::size_t marker_room_ = 1;
  Resume resume_ = Resume::LEADING;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t pos_ = KEEP;
  std::size_t len_ = KEEP;
  bool at_end_ = false;
  bool count_written_ = false;
  long words_read_ = 0;
};

}  // namespace varno
