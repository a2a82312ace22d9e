// The word reader: cuts the input text into words, each with the text before
// it (format markers and their fields, punctuation, white space, bar codes)
// and the punctuation and white space glued after it.
//
// Every byte of the input ends up in exactly one of the three texts of one
// record, so the text can be rebuilt from the records. Words and texts of any
// length are taken whole, and so is the analysis form: the text changes run
// on the whole word, and only a change that would make it longer than twice
// the word (or than 299 characters, for a shorter word) is left out, with a
// notice.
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
#include "textin/case_pairs.h"
#include "textin/text_control.h"
#include "textin/word_record.h"

namespace varno {

// True when `list` holds a string equal to `marker`.
bool marker_listed(std::string_view marker, const std::vector<std::string>& list);

// Sets the record's analysis form: its word after the text changes of
// `control`, with their notices to `notices`.
void set_analysis_form(WordRecord& record, const TextControl& control, ChangeScratch& scratch,
                       std::FILE* notices);

// Where the reader writes: `count` receives the "\nINPUT: %d word%s
// processed.\n" line at the end of the text when `count_at_end` is set (the
// program sets it when standard output is not a terminal); `notices`
// receives the notices of the text changes. The program passes standard
// error, standard output and !isatty(1).
struct WordReaderStreams {
  std::FILE* count;
  std::FILE* notices;
  bool count_at_end;
};

// Reads one input stream under frozen settings. The stream is read in large
// blocks, so nothing else may read it while the reader works. Create one per
// input; `control` must outlive the reader.
class WordReader {
 public:
  WordReader(std::FILE* in, const TextControl& control, const WordReaderStreams& streams);
  // The reader keeps a reference to the settings: a temporary would dangle.
  WordReader(std::FILE* in, TextControl&& control, const WordReaderStreams& streams) = delete;

  // Fills `record` with the next word and the text around it, reusing its
  // strings' storage; the analyses and decompositions are emptied. False at
  // the end of the text (the record is then empty), and on every call after.
  // The first false writes the word count (see WordReaderStreams).
  bool next_word(WordRecord& record);

  // The number of records handed out with a word.
  long words_read() const { return words_read_; }

 private:
  static constexpr int END = -1;
  static constexpr int NONE = -2;  // never returned by get()
  // Bytes of the previous block kept in front of the next one, so that the
  // last two characters read can always be pushed back.
  static constexpr std::size_t KEEP = 2;
  static constexpr std::size_t BLOCK = 64 * 1024;

  bool read_word(WordRecord& record);
  int get() { return pos_ < len_ ? buffer_[pos_++] : refill(); }
  // Pushes back the last character read (at most two in a row).
  void unget() { --pos_; }
  int refill();
  // The character after a bar character, read and pushed back.
  int peek() {
    const int c = get();
    if (c != END) unget();
    return c;
  }
  bool is_word_char(int c) const { return c >= 0 && (char_class_[c] & WORD) != 0; }
  bool is_bar_code(int c) const { return c >= 0 && (char_class_[c] & BAR_CODE) != 0; }
  // Reads the marker's field: true when the record ended with it.
  bool read_marker(int c, std::string& format);

  static constexpr std::uint8_t WORD = 1;
  static constexpr std::uint8_t BAR_CODE = 2;
  static constexpr std::uint8_t SPECIAL = 4;  // the marker or the bar character

  // Consumes the bytes from the current position while their class masked
  // with `mask` equals `want`, appending them to `text`; stops at the end of
  // the buffer. The last byte taken can still be pushed back.
  void take_run(std::uint8_t mask, std::uint8_t want, std::string& text) {
    const std::size_t start = pos_;
    while (pos_ < len_ && (char_class_[buffer_[pos_]] & mask) == want) ++pos_;
    text.append(reinterpret_cast<const char*>(buffer_.get()) + start, pos_ - start);
  }

  std::FILE* in_;
  const TextControl& control_;
  WordReaderStreams streams_;
  CaseMap case_map_;
  ChangeScratch scratch_;
  std::array<std::uint8_t, 256> char_class_{};
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t pos_ = KEEP;
  std::size_t len_ = KEEP;
  bool at_end_ = false;
  bool count_written_ = false;
  long words_read_ = 0;
};

}  // namespace varno
