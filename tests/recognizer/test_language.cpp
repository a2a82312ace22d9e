/*
 * Builds small languages straight in the data model, without the text loaders. set_rules decodes
 * the symbols, lays out one column for each symbol pair and gathers the feasible pairs in a first
 * pass, then links pairs to columns in a second. The lexicon helpers create sections and
 * alternations by name, so alternations go in before the entries that continue to them, and
 * finish_lexicon comes once INITIAL has been added. dump_results turns recognition results into
 * one comparable line.
 */
#include "recognizer/test_language.h"

namespace varno::testing {

void set_rules(RuleSet& rules, std::string alphabet, Symbol null_symbol, Symbol boundary_symbol,
               const std::vector<PairRule>& pair_rules, Encoding encoding) {
  rules.encoding = encoding;
  rules.alphabet = decode_symbols(alphabet, encoding);
  rules.null_symbol = null_symbol;
  rules.boundary_symbol = boundary_symbol;
  rules.rules.clear();
  rules.feasible_lexical.clear();
  rules.feasible_surface.clear();
  const auto kind_of = [&](Symbol c) {
    if (c == null_symbol) return KIND_NULL;
    if (c == boundary_symbol) return KIND_BOUNDARY;
    return KIND_ALPHABETIC;
  };
  for (const PairRule& pair_rule : pair_rules) {
    const SymbolString lexical = decode_symbols(pair_rule.lexical, encoding);
    const SymbolString surface = decode_symbols(pair_rule.surface, encoding);
    Rule& rule = rules.rules.emplace_back();
    rule.name = pair_rule.name;
    rule.state_count = static_cast<int>(pair_rule.rows.size());
    rule.column_count = static_cast<int>(lexical.size());
    // The surface needs at least as many symbols as the lexical side, because both are read at
    // index c.
    for (std::size_t c = 0; c < lexical.size(); ++c) {
      RuleColumn& column = rule.columns.emplace_back();
      column.lexical = rules.text_of(lexical[c]);
      column.surface = rules.text_of(surface[c]);
      column.lexical_kind = kind_of(lexical[c]);
      column.surface_kind = kind_of(surface[c]);
      column.pairs_lexical = lexical.substr(c, 1);
      column.pairs_surface = surface.substr(c, 1);
      column.pair_count = 1;
      if (rules.find_feasible_pair(lexical[c], surface[c]) < 0) {
        rules.feasible_lexical += lexical[c];
        rules.feasible_surface += surface[c];
      }
    }
    for (const StateRow& row : pair_rule.rows) {
      rule.final.push_back(row.final);
      // States lie row after row in one flat list, so each row needs exactly one entry per column.
      rule.next_states.insert(rule.next_states.end(), row.next.begin(), row.next.end());
    }
  }
  rules.feasible_count = static_cast<int>(rules.feasible_lexical.size());
  // This waits until all rules are read: a later rule can add a feasible pair, and earlier rules
  // then hold NO_COLUMN for it.
  for (Rule& rule : rules.rules) {
    rule.pair_column.assign(rules.feasible_lexical.size(), NO_COLUMN);
    // Going from the last column to the first lets the lowest column win when two hold the same
    // pair.
    for (std::size_t c = rule.columns.size(); c-- > 0;) {
      const RuleColumn& column = rule.columns[c];
      const int k = rules.find_feasible_pair(column.pairs_lexical[0], column.pairs_surface[0]);
      rule.pair_column[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(c);
    }
  }
}

PairRule accept_all(std::string lexical, std::string surface, Encoding encoding) {
  PairRule rule{"pairs", lexical, surface, {}};
  // Columns are counted in decoded symbols, not bytes: a two-byte ä in UTF-8 gives one column.
  const std::size_t columns = decode_symbols(lexical, encoding).size();
  rule.rows.push_back({true, std::vector<std::int16_t>(columns, 1)});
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
                 const std::vector<EntrySpec>& entries, Encoding encoding) {
  const std::int32_t s = add_section(lexicon, section);
  for (const EntrySpec& entry : entries) {
    // The literal "#" means BOUNDARY here, whatever boundary symbol the rules were given.
    const std::int32_t continuation =
        entry.continuation == "#" ? NO_ALTERNATION : find_alternation(lexicon, entry.continuation);
    add_entry(lexicon, s, entry.form, decode_symbols(entry.form, encoding), continuation,
              entry.gloss);
  }
}

void finish_lexicon(Lexicon& lexicon) {
  lexicon.initial_section = find_section(lexicon, "INITIAL");
}

std::string dump_results(const RecognitionResults& results) {
  std::string out;
  for (const RecognitionResult& result : results) {
    // After the first result out holds at least a "/", so an empty out marks the first item.
    if (!out.empty()) out += " | ";
    out += result.lexical_form + "/" + result.gloss;
  }
  return out;
}

}  // namespace varno::testing
