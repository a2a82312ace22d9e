/*
 * Turns one item into surface forms and writes them as tab-separated lines. A lexical form goes
 * straight to the generator; an analysis is first expanded into the lexical forms whose glosses
 * join to it, and each of those is generated in turn. The results of an analysis are gathered
 * before its lines are written, so that repeats can be dropped and the notes on cut searches come
 * last. The work areas are members reused from item to item, so one object handles one item at a
 * time.
 */
#include "driver/form_generation.h"

#include <algorithm>

#include "driver/word_analysis.h"

namespace varno {

namespace {

// The "# " lines after a form's results; `form` names the lexical form
// when the item is an analysis.
void write_outcome(const GenerationOutcome& outcome, std::string_view form, SymbolView symbols,
                   Symbol null_symbol, bool name_form, std::FILE* out) {
  // Null symbols are not counted, and a null symbol of 0 means the rules have none: four symbols
  // with one null among them give a bound of 3.
  const std::size_t letters =
      null_symbol == 0
          ? symbols.size()
          : symbols.size() -
                static_cast<std::size_t>(std::count(symbols.begin(), symbols.end(), null_symbol));
  const std::string of = name_form ? " of " + std::string(form) : std::string();
  if (outcome.insertions_cut)
    std::fprintf(out, "# the bound of %zu insertions%s cut a path\n", letters, of.c_str());
  if (outcome.steps_cut)
    std::fprintf(out, "# the generation%s stopped after %zu steps\n", of.c_str(),
                 MAX_GENERATION_STEPS);
}

}  // namespace

FormGeneration::FormGeneration(const ProgramState& state, const CompiledLanguage& compiled,
                               bool raw, bool from_analyses, std::FILE* err)
    : state_(state),
      raw_(raw),
      from_analyses_(from_analyses),
      err_(err),
      generator_(compiled.machine, state.language.rules.null_symbol, err) {
  if (from_analyses) paths_.emplace(state.language.lexicon);
}

void FormGeneration::process(std::string_view item, std::FILE* out) {
  const RuleSet& rules = state_.language.rules;
  const Symbol null_symbol = rules.null_symbol;
  if (!from_analyses_) {
    decode_symbols(item, rules.encoding, symbols_);
    const GenerationOutcome outcome = generator_.generate(symbols_, surfaces_);
    if (surfaces_.empty()) write_fields(out, item, "+?");
    for (const std::string& surface : surfaces_) write_fields(out, item, surface);
    write_outcome(outcome, item, symbols_, null_symbol, false, out);
    std::fputc('\n', out);
    return;
  }

  paths_->find(item, null_symbol != 0 ? rules.text_of(null_symbol) : std::string(), forms_);
  record_.clear();
  // The changes rewrite this copy only; `forms_` keeps the original forms for the generator, and
  // index f must go on naming the same form in both.
  record_.decompositions = forms_;
  if (!raw_) apply_result_changes(record_, state_.settings, scratch_, err_);
  lines_.clear();
  outcomes_.clear();
  for (std::size_t f = 0; f < forms_.size(); ++f) {
    decode_symbols(forms_[f], rules.encoding, symbols_);
    outcomes_.push_back(generator_.generate(symbols_, surfaces_));
    for (std::string& surface : surfaces_) {
      // Two forms may read alike once the changes are applied: the same surface with the same
      // decomposition is listed once, but with another decomposition it keeps its own line.
      const bool repeat = std::any_of(lines_.begin(), lines_.end(), [&](const auto& line) {
        return line.first == surface &&
               record_.decompositions[line.second] == record_.decompositions[f];
      });
      if (!repeat) lines_.emplace_back(std::move(surface), f);
    }
  }
  if (lines_.empty()) write_fields(out, item, "+?");
  for (const auto& [surface, decomposition] : lines_)
    write_fields(out, item, surface, record_.decompositions[decomposition]);
  for (std::size_t f = 0; f < forms_.size(); ++f) {
    // `symbols_` was overwritten by each form in turn, so every form is decoded again for its
    // letter count.
    decode_symbols(forms_[f], rules.encoding, symbols_);
    write_outcome(outcomes_[f], forms_[f], symbols_, null_symbol, true, out);
  }
  std::fputc('\n', out);
}

std::unique_ptr<ItemTool> make_form_generation(const ProgramState& state,
                                               const CompiledLanguage& compiled,
                                               const WordToolOptions& options, std::FILE* err) {
  return std::make_unique<FormGeneration>(state, compiled, options.raw, options.own, err);
}

}  // namespace varno
