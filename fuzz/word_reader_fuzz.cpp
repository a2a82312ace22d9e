// Fuzzes the text-input control file and the word reader together. The
// first input byte is the length of a text-input control file that follows
// it; the rest is the text. Whatever the settings, every byte of the text
// must end up in exactly one text of one record, in order, a record
// without a word can only carry format text, and the text cut at a small
// bound gives the same words with the same text between them. Every input
// is read twice: in an 8-bit run and in a UTF-8 run.
#include <algorithm>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/utf8.h"
#include "fuzz_support.h"
#include "textin/text_control.h"
#include "textin/word_reader.h"

namespace {

class NoConsole final : public varno::Console {
 public:
  std::optional<std::string> read_answer() override { return std::nullopt; }
  const char* failure() const override { return "no console"; }
};

}  // namespace

namespace {

void check_reading(const std::uint8_t* data, std::size_t size, varno::Encoding encoding) {
  const bool utf8 = encoding == varno::Encoding::UTF8;
  const std::size_t control_size = std::min<std::size_t>(data[0], size - 1);
  const std::string_view all = varno::fuzz::as_text(data + 1, size - 1);
  const std::string_view text = all.substr(control_size);
  varno::MemoryFileSystem files;
  files.add_file("text.tin", std::string(all.substr(0, control_size)));
  files.add_file("text.txt", std::string(text));

  varno::TextControl control;
  control.encoding = encoding;
  varno::StringClassList classes;
  NoConsole console;
  varno::FileDialogue dialogue{nullptr, varno::fuzz::sink(), &console};
  const bool loaded = varno::load_text_control(files, "text.tin", ';', control, classes, dialogue,
                                               {varno::fuzz::sink(), varno::fuzz::sink()});
  // A UTF-8 run refuses a text-input control file that is not UTF-8.
  if (utf8 && !loaded) return;
  VARNO_FUZZ_CHECK(loaded);
  if (utf8) {
    VARNO_FUZZ_CHECK(varno::count_chars(control.special_lower) ==
                     varno::count_chars(control.special_upper));
  } else {
    VARNO_FUZZ_CHECK(control.word_chars.size() <= varno::MAX_WORD_CHARS);
    VARNO_FUZZ_CHECK(control.special_lower.size() == control.special_upper.size());
  }
  // A character (or a bar with its code) is never parted by the bound.
  const auto bound = [utf8](std::size_t limit) {
    return utf8 ? std::max<std::size_t>(limit, 8) : limit;
  };
  // With capitals left alone the records give the text back byte for byte.
  control.note_capitals = false;

  // The words with the whole text between each two of them.
  const auto read_all = [&](std::size_t limit) {
    varno::FilePtr in = files.open("text.txt");
    VARNO_FUZZ_CHECK(in != nullptr);
    varno::WordReader reader(in.get(), control, {varno::fuzz::sink(), varno::fuzz::sink(), true},
                             limit);
    varno::WordRecord record;
    std::vector<std::string> words_and_gaps{""};
    std::string rebuilt;
    long words = 0;
    while (reader.next_word(record)) {
      VARNO_FUZZ_CHECK(record.has_word() ||
                       (record.trailing_text.empty() && !record.format_text.empty()));
      VARNO_FUZZ_CHECK(record.format_text.size() <= bound(limit) &&
                       record.trailing_text.size() <= bound(limit));
      rebuilt += record.format_text;
      rebuilt += record.word;
      rebuilt += record.trailing_text;
      words_and_gaps.back() += record.format_text;
      if (record.has_word()) {
        ++words;
        words_and_gaps.push_back(record.word + '/' + std::to_string(record.capitalisation) + '/' +
                                 record.analysis_form);
        words_and_gaps.emplace_back();
      }
      words_and_gaps.back() += record.trailing_text;
    }
    VARNO_FUZZ_CHECK(rebuilt == text);
    VARNO_FUZZ_CHECK(words == reader.words_read());
    VARNO_FUZZ_CHECK(!reader.next_word(record));
    return words_and_gaps;
  };
  // Text cut at a small bound reads as if it had not been cut.
  VARNO_FUZZ_CHECK(read_all(varno::HELD_TEXT_LIMIT) == read_all(2 + data[0] % 7));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  check_reading(data, size, varno::Encoding::BYTES);
  check_reading(data, size, varno::Encoding::UTF8);
  return 0;
}
