/*
 * Writes Graphviz text to a stdio stream from a loaded language, one digraph per call. find_rule
 * turns the text a user gave into a rule number counted from 1, and write_rule_diagram uses that
 * number as an index without testing it, so a caller has to stop at 0. Names and labels taken from
 * the grammar go through quoted, which keeps a quote, backslash or line feed in them from ending
 * the DOT string early.
 */
#include "check/dot_diagram.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace varno {

namespace {

// A DOT string: quotes and backslashes escaped, line ends as \n.
std::string quoted(std::string_view text) {
  // Line feeds become the two characters \n, which DOT draws as a line break, so a label built
  // with real line feeds shows as several lines.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int find_rule(const RuleSet& rules, std::string_view name) {
  const int count = static_cast<int>(rules.rules.size());
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The whole text must be a number in range. With 5 rules, "3" gives rule 3 even if another rule
  // is named "3", while "3a" and "9" fall through to the name search.
  if (error == std::errc() && end == name.data() + name.size() && number >= 1 && number <= count)
    return number;
  for (int r = 0; r < count; ++r) {
    if (rules.rules[static_cast<std::size_t>(r)].name == name) return r + 1;
  }
  return 0;
}

// `number` must lie between 1 and the number of rules; the rule is read at index number - 1.
void write_rule_diagram(std::FILE* out, const RuleSet& rules, int number) {
  const Rule& rule = rules.rules[static_cast<std::size_t>(number - 1)];
  std::fprintf(out, "digraph %s {\n", quoted("rule " + std::to_string(number)).c_str());
  std::fprintf(out, "  graph [label=%s, labelloc=t, rankdir=LR];\n",
               quoted("RULE " + std::to_string(number) + ": " + rule.name).c_str());
  std::fputs("  node [shape=circle];\n  start [shape=point];\n  start -> 1;\n", out);
  for (int s = 1; s <= rule.state_count; ++s) {
    std::fprintf(out, "  %d%s;\n", s, rule.is_final(s) ? " [shape=doublecircle]" : "");
  }
  for (int s = 1; s <= rule.state_count; ++s) {
    // The targets in the order of their first column.
    std::vector<std::pair<int, std::string>> edges;
    for (int c = 0; c < rule.column_count; ++c) {
      const int t = rule.next_state(s, c);
      if (t == 0) continue;
      const RuleColumn& column = rule.columns[static_cast<std::size_t>(c)];
      const std::string header = column.lexical + ":" + column.surface;
      // The linear search keeps the edges in column order. If columns a:a and b:b both lead from
      // state 1 to state 2, the first adds the edge and the second extends its label, giving one
      // arrow with two lines.
      const auto edge =
          std::find_if(edges.begin(), edges.end(), [t](const auto& e) { return e.first == t; });
      if (edge == edges.end()) {
        edges.emplace_back(t, header);
      } else {
        edge->second += "\n" + header;
      }
    }
    for (const auto& [t, label] : edges) {
      std::fprintf(out, "  %d -> %d [label=%s];\n", s, t, quoted(label).c_str());
    }
  }
  std::fputs("}\n", out);
}

void write_lexicon_diagram(std::FILE* out, const Language& language) {
  const Lexicon& lexicon = language.lexicon;
  // The prefixes keep a section and an alternation of the same name apart as nodes, and both apart
  // from the bare node `end`.
  const auto section_node = [&](std::int32_t s) {
    return quoted("section " + lexicon.sections[static_cast<std::size_t>(s)].name);
  };
  const auto alternation_node = [&](std::int32_t a) {
    return quoted("alternation " + lexicon.alternations[static_cast<std::size_t>(a)].name);
  };
  std::fputs("digraph lexicon {\n  graph [rankdir=LR];\n  node [shape=box];\n", out);
  for (std::int32_t s = 0; s < lexicon.section_count(); ++s) {
    const LexiconSection& section = lexicon.sections[static_cast<std::size_t>(s)];
    std::fprintf(out, "  %s [label=%s%s];\n", section_node(s).c_str(), quoted(section.name).c_str(),
                 section.blocks.empty() ? ", style=dashed" : "");
  }
  for (std::int32_t a = 0; a < lexicon.alternation_count(); ++a) {
    std::fprintf(out, "  %s [label=%s, shape=ellipse];\n", alternation_node(a).c_str(),
                 quoted(lexicon.alternations[static_cast<std::size_t>(a)].name).c_str());
  }
  bool any_end = false;
  for (std::int32_t s = 0; s < lexicon.section_count(); ++s) {
    // Entries per continuation, in the order the continuations first occur.
    std::map<std::int32_t, long> counts;
    std::vector<std::int32_t> order;
    const LetterTree& tree = lexicon.sections[static_cast<std::size_t>(s)].tree;
    std::vector<std::int32_t> entries;
    for (std::int32_t node = 0; node < tree.node_count(); ++node) {
      // A tree node gives only the first entry of a form; the others with that form hang on it
      // through next_same_form.
      for (std::int32_t e = tree.item(node); e != NO_ENTRY; e = lexicon.entries[e].next_same_form)
        entries.push_back(e);
    }
    // The tree yields entries by node, so sorting the indices restores entry order before first
    // occurrences are noted.
    std::sort(entries.begin(), entries.end());
    for (std::int32_t e : entries) {
      std::int32_t c = lexicon.entries[e].continuation;
      // An index outside the alternations is counted as the end of the word, so alternation_node
      // never gets it.
      if (c < 0 || c >= lexicon.alternation_count()) c = NO_ALTERNATION;
      // The map starts a new count at 0, so the old value is 0 just at the first occurrence.
      if (counts[c]++ == 0) order.push_back(c);
    }
    for (std::int32_t c : order) {
      any_end = any_end || c == NO_ALTERNATION;
      std::fprintf(out, "  %s -> %s [label=\"%ld\"];\n", section_node(s).c_str(),
                   c == NO_ALTERNATION ? "end" : alternation_node(c).c_str(), counts[c]);
    }
  }
  for (std::int32_t a = 0; a < lexicon.alternation_count(); ++a) {
    std::vector<std::int32_t> drawn;
    // A section listed twice in an alternation gets one arrow.
    for (std::int32_t s : lexicon.alternations[static_cast<std::size_t>(a)].member_sections) {
      if (std::find(drawn.begin(), drawn.end(), s) != drawn.end()) continue;
      drawn.push_back(s);
      std::fprintf(out, "  %s -> %s;\n", alternation_node(a).c_str(), section_node(s).c_str());
    }
  }
  // The end node is declared only when some arrow led to it; without a boundary symbol its label
  // is empty.
  if (any_end) {
    const Symbol boundary = language.rules.boundary_symbol;
    std::fprintf(out, "  end [label=%s, shape=doublecircle];\n",
                 quoted(boundary != 0 ? language.rules.text_of(boundary) : "").c_str());
  }
  std::fputs("}\n", out);
}

}  // namespace varno
