#include "recognizer/test_language.h"

namespace varno::testing {

void set_rules(RuleSet& rules, std::string alphabet, char null_symbol, char boundary_symbol,
               const std::vector<PairRule>& pair_rules) {
  rules.alphabet = std::move(alphabet);
  rules.null_symbol = null_symbol;
  rules.boundary_symbol = boundary_symbol;
  rules.rules.clear();
  rules.feasible_lexical.clear();
  rules.feasible_surface.clear();
  const auto kind_of = [&](char c) {
    if (c == null_symbol) return KIND_NULL;
    if (c == boundary_symbol) return KIND_BOUNDARY;
    return KIND_ALPHABETIC;
  };
  for (const PairRule& pair_rule : pair_rules) {
    Rule& rule = rules.rules.emplace_back();
    rule.name = pair_rule.name;
    rule.state_count = static_cast<int>(pair_rule.rows.size());
    rule.column_count = static_cast<int>(pair_rule.lexical.size());
    for (std::size_t c = 0; c < pair_rule.lexical.size(); ++c) {
      RuleColumn& column = rule.columns.emplace_back();
      column.lexical = std::string(1, pair_rule.lexical[c]);
      column.surface = std::string(1, pair_rule.surface[c]);
      column.lexical_kind = kind_of(pair_rule.lexical[c]);
      column.surface_kind = kind_of(pair_rule.surface[c]);
      column.pairs_lexical = column.lexical;
      column.pairs_surface = column.surface;
      column.pair_count = 1;
      if (rules.find_feasible_pair(pair_rule.lexical[c], pair_rule.surface[c]) < 0) {
        rules.feasible_lexical += pair_rule.lexical[c];
        rules.feasible_surface += pair_rule.surface[c];
      }
    }
    for (const StateRow& row : pair_rule.rows) {
      rule.final.push_back(row.final);
      rule.next_states.insert(rule.next_states.end(), row.next.begin(), row.next.end());
    }
  }
  rules.feasible_count = static_cast<int>(rules.feasible_lexical.size());
  for (Rule& rule : rules.rules) {
    rule.pair_column.assign(rules.feasible_lexical.size(), NO_COLUMN);
    for (std::size_t c = rule.columns.size(); c-- > 0;) {
      const RuleColumn& column = rule.columns[c];
      const int k = rules.find_feasible_pair(column.lexical[0], column.surface[0]);
      rule.pair_column[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(c);
    }
  }
}

PairRule accept_all(std::string lexical, std::string surface) {
  PairRule rule{"pairs", lexical, surface, {}};
  rule.rows.push_back({true, std::vector<std::int16_t>(lexical.size(), 1)});
  return rule;
}

void add_alternation_with(Lexicon& lexicon, const std::string& name,
                          const std::vector<std::string>& members) {
  const std::int32_t a = add_alternation(lexicon, name);
  for (const std::string& member : members) {
    lexicon.alternations[static_cast<std::size_t>(a)].member_sections.push_back(
        add_section(lexicon, member));
  }
}

void add_entries(Lexicon& lexicon, const std::string& section,
                 const std::vector<EntrySpec>& entries) {
  const std::int32_t s = add_section(lexicon, section);
  for (const EntrySpec& entry : entries) {
    const std::int32_t continuation =
        entry.continuation == "#" ? NO_ALTERNATION : find_alternation(lexicon, entry.continuation);
    add_entry(lexicon, s, entry.form, continuation, entry.gloss);
  }
}

void finish_lexicon(Lexicon& lexicon) {
  lexicon.initial_section = find_section(lexicon, "INITIAL");
}

std::string dump_results(const RecognitionResults& results) {
  std::string out;
  for (const RecognitionResult& result : results) {
    if (!out.empty()) out += " | ";
    out += result.lexical_form + "/" + result.gloss;
  }
  return out;
}

}  // namespace varno::testing
