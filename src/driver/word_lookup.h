// varno-lookup's work on one word: the word is analysed exactly as the word
// loop analyses a word of a text (capitals folded, the text changes, the
// recognizer, repeats dropped, the analysis and decomposition changes), or
// in raw mode as it stands, with the recognizer's results unchanged. Its
// lines follow the peers' look-up tools:
//   WORD<TAB>ANALYSIS<TAB>DECOMPOSITION   one per result, in the recognizer's order
//   WORD<TAB>+?                           when there is none
// then, with the explanation on, "# " lines saying why, and an empty line.
// In a UTF-8 run a word that is not valid UTF-8 is not analysed: it gets the
// "+?" line, and one line on the message stream shows it with its invalid
// bytes as \xNN escapes.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "changes/change.h"
#include "common/unicode.h"
#include "common/utf8.h"
#include "driver/start_up.h"
#include "driver/word_tool.h"
#include "recognizer/recognizer.h"
#include "textin/word_reader.h"
#include "textin/word_record.h"

namespace varno {

class ExplainingSearch;

class WordLookup final : public ItemTool {
 public:
  // `state` and `compiled` must outlive the lookup; messages go to `err`.
  WordLookup(const ProgramState& state, const CompiledLanguage& compiled, bool raw, bool explain,
             std::FILE* err);
  ~WordLookup() override;

  void process(std::string_view word, std::FILE* out) override;

  // The analyses and decompositions of `word` (the record's lists); none
  // for a word that is not valid UTF-8 in a UTF-8 run.
  const WordRecord& analyse(std::string_view word);

 private:
  bool refused(std::string_view word) const {
    return utf8_ && first_invalid(word) != std::string_view::npos;
  }
  // Whether `word` can be analysed; if not, says so on err_.
  bool take_word(std::string_view word);

  const ProgramState& state_;
  bool raw_;
  bool utf8_;
  std::FILE* err_;
  Recognizer recognizer_;
  WordFinisher finisher_;
  ChangeScratch scratch_;  // for the changes of the results
  NfcBuffer nfc_;
  WordRecord record_;
  RecognitionResults results_;
  std::unique_ptr<ExplainingSearch> explainer_;  // only with the explanation on
};

// The MakeItemTool of varno-lookup.
std::unique_ptr<ItemTool> make_word_lookup(const ProgramState& state,
                                           const CompiledLanguage& compiled,
                                           const WordToolOptions& options, std::FILE* err);

}  // namespace varno
