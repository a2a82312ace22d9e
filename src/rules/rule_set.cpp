#include "rules/rule_set.h"

namespace varno {

bool RuleSet::is_form_symbol(char c) const {
  return index_of(alphabet, c) >= 0 || (null_symbol != 0 && c == null_symbol);
}

const std::string* RuleSet::find_subset(std::string_view name) const {
  for (const Subset& subset : subsets) {
    if (subset.name == name) return &subset.members;
  }
  return nullptr;
}

SymbolKind RuleSet::classify_symbol(std::string_view token) const {
  if (token.size() == 1) {
    const char c = token[0];
    if (index_of(alphabet, c) >= 0) return KIND_ALPHABETIC;
    if (any_symbol != 0 && c == any_symbol) return KIND_ANY;
    if (null_symbol != 0 && c == null_symbol) return KIND_NULL;
    if (boundary_symbol != 0 && c == boundary_symbol) return KIND_BOUNDARY;
  }
  return find_subset(token) ? KIND_SUBSET : KIND_NONE;
}

int RuleSet::find_feasible_pair(char lexical, char surface) const {
  for (std::size_t k = 0; k < feasible_lexical.size(); ++k) {
    if (feasible_lexical[k] == lexical && feasible_surface[k] == surface) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

int index_of(std::string_view s, char c) {
  const std::size_t at = s.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace varno
