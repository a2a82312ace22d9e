// Graphviz diagrams of a rule's state table and of the lexicon's sections
// and alternations, for `dot -Tsvg` to draw.
#pragma once

#include <cstdio>
#include <string_view>

#include "lexicon/language.h"

namespace varno {

// The rule that `name` names: its number (from 1) when `name` is one, else
// the first rule whose name equals it. 0 when there is none.
int find_rule(const RuleSet& rules, std::string_view name);

// Writes rule `number` (from 1) as a digraph: the states as nodes (final
// states double-circled, an arrow into state 1), and for every next state
// that is not 0 an edge labelled with the column headers (lexical:surface)
// that lead there, one edge per pair of states.
void write_rule_diagram(std::FILE* out, const RuleSet& rules, int number);

// Writes the lexicon as a digraph: sections as boxes (dashed when no
// LEXICON block defines them), alternations as ellipses, an edge from a
// section to each continuation its entries take (labelled with their
// number), from an alternation to each member, and to an end node for
// entries that end the word.
void write_lexicon_diagram(std::FILE* out, const Language& language);

}  // namespace varno
