// varno-generate's work on one item. An item is a lexical form such as
// pok+ur, or with the analysis switch an analysis as the lexicon's glosses
// make it (N(stone)+PL): every lexicon path whose glosses join to it gives
// a lexical form. Its lines:
//   FORM<TAB>SURFACE                  one per surface form, in generation order
//   FORM<TAB>SURFACE<TAB>DECOMPOSITION  the same for an analysis
//   FORM<TAB>+?                       when there is none
// then a "# " line when the bound on insertions cut a path, and an empty
// line. Outside raw mode the decomposition changes rewrite the
// decomposition, as a run writes it.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change.h"
#include "driver/start_up.h"
#include "driver/word_tool.h"
#include "lexicon/gloss_paths.h"
#include "recognizer/generator.h"
#include "textin/word_record.h"

namespace varno {

class FormGeneration final : public ItemTool {
 public:
  // `state` and `compiled` must outlive this; messages go to `err`.
  FormGeneration(const ProgramState& state, const CompiledLanguage& compiled, bool raw,
                 bool from_analyses, std::FILE* err);

  void process(std::string_view item, std::FILE* out) override;

 private:
  const ProgramState& state_;
  bool raw_;
  bool from_analyses_;
  std::FILE* err_;
  Generator generator_;
  std::optional<GlossPaths> paths_;  // with the analysis switch only
  ChangeScratch scratch_;
  std::vector<std::string> forms_;
  SymbolString symbols_;  // a form's symbols
  std::vector<std::string> surfaces_;
  WordRecord record_;  // the decompositions of an analysis, for the changes
  std::vector<std::pair<std::string, std::size_t>> lines_;  // surface and decomposition index
  std::vector<GenerationOutcome> outcomes_;                 // one per form
};

// The MakeItemTool of varno-generate.
std::unique_ptr<ItemTool> make_form_generation(const ProgramState& state,
                                               const CompiledLanguage& compiled,
                                               const WordToolOptions& options, std::FILE* err);

}  // namespace varno
