/*
 * Finds the surface strings whose path through the lexicon spells a given analysis. The
 * constructor lists each section's entries once; find then starts at the initial section, and walk
 * calls itself through the continuation sections, matching glosses against the analysis and
 * joining the entries' forms. The search state lives in members that find resets, so one object
 * can serve only one find at a time.
 */
#include "lexicon/gloss_paths.h"

#include <algorithm>

namespace varno {

namespace {

// A path deeper than this many sections is not followed further; it keeps
// the call stack bounded whatever the lexicon.
constexpr std::size_t MAX_SECTIONS_ON_PATH = 1000;

}  // namespace

GlossPaths::GlossPaths(const Lexicon& lexicon)
    : lexicon_(lexicon), entries_(lexicon.sections.size()) {
  for (std::size_t s = 0; s < lexicon.sections.size(); ++s) {
    const LetterTree& tree = lexicon.sections[s].tree;
    std::vector<std::int32_t>& list = entries_[s];
    for (std::int32_t node = 0; node < tree.node_count(); ++node) {
      for (std::int32_t e = tree.item(node); e != NO_ENTRY;
           e = lexicon.entries[static_cast<std::size_t>(e)].next_same_form)
        list.push_back(e);
    }
    // Entry order, not the tree's node order, then decides the order in which forms are found.
    std::sort(list.begin(), list.end());
  }
}

void GlossPaths::find(std::string_view analysis, std::string_view null_text,
                      std::vector<std::string>& forms) {
  forms.clear();
  const std::int32_t initial = lexicon_.initial_section;
  if (initial < 0 || initial >= lexicon_.section_count()) return;
  analysis_ = analysis;
  null_text_.assign(null_text);
  form_.clear();
  entered_.clear();
  forms_ = &forms;
  entered_.push_back({initial, 0});
  walk(initial, 0);
  forms_ = nullptr;
}

void GlossPaths::walk(std::int32_t section, std::size_t at) {
  const std::string_view rest = analysis_.substr(at);
  for (const std::int32_t e : entries_[static_cast<std::size_t>(section)]) {
    const LexiconEntry& entry = lexicon_.entries[static_cast<std::size_t>(e)];
    if (!rest.starts_with(entry.gloss)) continue;
    const std::size_t after = at + entry.gloss.size();
    const std::size_t form_length = form_.size();
    form_ += entry.form;
    remove_symbol_text(form_, null_text_, form_length);
    if (entry.continuation >= 0 && entry.continuation < lexicon_.alternation_count()) {
      for (const std::int32_t member :
           lexicon_.alternations[static_cast<std::size_t>(entry.continuation)].member_sections) {
        if (member < 0 || member >= lexicon_.section_count()) continue;
        // An entry with an empty gloss uses up nothing, so a path could return to the same section
        // at the same position for ever. Section 3 at position 5 is refused a second time, but
        // section 3 at position 7 is entered. Positions never decrease along a path, so searching
        // from the back meets the likely matches first.
        const bool again = std::any_of(entered_.rbegin(), entered_.rend(), [&](const Entered& x) {
          return x.at == after && x.section == member;
        });
        if (again || entered_.size() >= MAX_SECTIONS_ON_PATH) continue;
        entered_.push_back({member, after});
        walk(member, after);
        entered_.pop_back();
      }
    } else if (after == analysis_.size()) {
      // Only an entry without a valid continuation ends a path, and only with the whole analysis
      // used up. Different paths may give the same form, which is kept once, where it was first
      // found.
      if (std::find(forms_->begin(), forms_->end(), form_) == forms_->end())
        forms_->push_back(form_);
    }
    // Takes this entry's form off again, so that the next entry starts from the same prefix.
    form_.resize(form_length);
  }
}

}  // namespace varno
