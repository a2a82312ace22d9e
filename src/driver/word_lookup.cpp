#include "driver/word_lookup.h"

#include "common/stream_write.h"
#include "common/utf8.h"
#include "driver/word_analysis.h"
#include "recognizer/explaining_search.h"
#include "textin/word_reader.h"

namespace varno {

WordLookup::WordLookup(const ProgramState& state, const CompiledLanguage& compiled, bool raw,
                       bool explain, std::FILE* err)
    : state_(state),
      raw_(raw),
      utf8_(state.text_control.encoding == Encoding::UTF8),
      err_(err),
      recognizer_(state.language, compiled.machine, compiled.trees, compiled.look_ahead,
                  compiled.moves),
      finisher_(state.text_control) {
  if (explain)
    explainer_ = std::make_unique<ExplainingSearch>(state.language, recognizer_.rule_machine());
}

WordLookup::~WordLookup() = default;

bool WordLookup::take_word(std::string_view word) {
  if (!refused(word)) return true;
  // Bytes that are no character would reach the text changes and the
  // recognizer as broken characters: the word is refused whole, and shown
  // so that the message itself is valid UTF-8.
  std::string shown;
  for (std::size_t i = 0; i < word.size();) {
    const DecodedChar d = decode_char(word, i);
    if (d.valid()) {
      shown.append(word.substr(i, d.length));
    } else {
      for (std::size_t b = i; b < i + d.length; ++b) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(word[b]));
        shown.append(hex);
      }
    }
    i += d.length;
  }
  put_bytes(err_, "varno-lookup: the word \"");
  put_bytes(err_, shown);
  put_bytes(err_, "\" is not valid UTF-8; it is not analysed\n");
  return false;
}

const WordRecord& WordLookup::analyse(std::string_view word) {
  record_.clear();
  record_.word.assign(word);
  if (refused(word)) return record_;
  if (raw_) {
    // Raw is without case folding and changes; a UTF-8 word is still
    // analysed in NFC, as the grammar's symbols are.
    record_.analysis_form = record_.word;
    if (utf8_) normalize_nfc(record_.analysis_form, nfc_);
  } else {
    finisher_.finish(record_, err_);
  }
  // An empty line is no word, as a text has none.
  if (word.empty()) return record_;
  recognizer_.recognize(record_.analysis_form, false, nullptr, err_, results_);
  take_results(results_, record_);
  if (!raw_) apply_result_changes(record_, state_.settings, scratch_, err_);
  return record_;
}

void WordLookup::process(std::string_view word, std::FILE* out) {
  if (!take_word(word)) {
    write_fields(out, word, "+?");
    if (explainer_) std::fputs("# the word is not valid UTF-8, so it is not analysed\n", out);
    std::fputc('\n', out);
    return;
  }
  const WordRecord& record = analyse(word);
  if (record.analyses.empty()) write_fields(out, word, "+?");
  for (std::size_t n = 0; n < record.analyses.size(); ++n)
    write_fields(out, word, record.analyses[n], record.decompositions[n]);
  if (explainer_) {
    if (word.empty()) {
      std::fputs("# an empty line is no word\n", out);
    } else {
      // Folding and the text changes may have made another word of it.
      if (record.analysis_form != word) {
        put_bytes(out, "# looked up as ");
        put_bytes(out, record.analysis_form);
        std::fputc('\n', out);
      }
      for (const std::string& line : explainer_->explain(record.analysis_form)) {
        put_bytes(out, line);
        std::fputc('\n', out);
      }
    }
  }
  std::fputc('\n', out);
}

std::unique_ptr<ItemTool> make_word_lookup(const ProgramState& state,
                                           const CompiledLanguage& compiled,
                                           const WordToolOptions& options, std::FILE* err) {
  return std::make_unique<WordLookup>(state, compiled, options.raw, options.own, err);
}

}  // namespace varno
