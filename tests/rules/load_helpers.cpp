#include "rules/load_helpers.h"

#include <regex>

#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno::testing {

namespace {

std::string compact_messages(const std::string& raw, const std::string& file) {
  std::string out;
  const std::string loading = "Rules being loaded from " + file + "\n";
  std::string rest = raw;
  if (rest.compare(0, loading.size(), loading) == 0) rest.erase(0, loading.size());
  static const std::regex message(
      "\n(ERROR|WARNING) (\\d{3})(?: on line (-?\\d+) of ([^:\n]*)| in ([^:\n]*))?:\n    "
      "([^\n]*)\n");
  std::smatch m;
  while (std::regex_search(rest, m, message, std::regex_constants::match_continuous)) {
    const bool error = m[1] == "ERROR";
    out += error ? "E" : "W";
    out += m[2].str();
    if (m[3].matched) out += "@" + m[3].str() + (m[4] == file ? "" : " of " + m[4].str());
    if (m[5].matched) out += " in " + (m[5] == file ? std::string("file") : m[5].str());
    out += " " + m[6].str() + "\n";
    rest = m.suffix();
    if (error) {
      if (rest.empty() || rest[0] != '\n') return out + "[error without empty line]" + rest;
      rest.erase(0, 1);
    }
  }
  return rest.empty() ? out : out + "[unparsed]" + rest;
}

}  // namespace

LoadResult load_text(const std::string& text, int comment_char) {
  TempDir dir;
  const std::string file = dir.write("lang.rul", text);
  CapturedStream err;
  LoadResult result;
  result.status = load_rules(file, result.rules, comment_char, err.get());
  result.raw = err.contents();
  result.messages = compact_messages(result.raw, file);
  return result;
}

std::string dump(const RuleSet& rules) {
  std::string out = "alphabet " + rules.alphabet;
  for (char c : {rules.null_symbol, rules.any_symbol, rules.boundary_symbol}) {
    out += c ? std::string(" ") + c : std::string(" -");
  }
  out += "\n";
  for (const Subset& subset : rules.subsets) out += "subset " + subset.name + " " + subset.members + "\n";
  for (const Rule& rule : rules.rules) {
    out += "rule [" + rule.name + "] " + std::to_string(rule.state_count) + "x" +
           std::to_string(rule.column_count) + "\n";
    for (const RuleColumn& column : rule.columns) {
      out += "  " + column.lexical + ":" + column.surface + " " +
             std::to_string(column.lexical_kind) + "/" + std::to_string(column.surface_kind) +
             " n=" + std::to_string(column.pair_count);
      for (std::size_t p = 0; p < column.pairs_lexical.size(); ++p) {
        out += std::string(" ") + column.pairs_lexical[p] + ":" + column.pairs_surface[p];
      }
      if (column.pairs_surface.size() != column.pairs_lexical.size()) out += " [unequal]";
      out += "\n";
    }
    const std::size_t rows = rule.final.size();
    for (std::size_t s = 0; s < rows; ++s) {
      out += "  " + std::to_string(s + 1) + (rule.final[s] ? ":" : ".");
      for (int c = 0; c < rule.column_count; ++c) {
        out += " " + std::to_string(rule.next_state(static_cast<int>(s) + 1, c));
      }
      out += "\n";
    }
  }
  out += "feasible";
  for (std::size_t k = 0; k < rules.feasible_lexical.size(); ++k) {
    out += std::string(" ") + rules.feasible_lexical[k] + ":" + rules.feasible_surface[k];
  }
  if (rules.feasible_count != static_cast<int>(rules.feasible_lexical.size()) ||
      rules.feasible_surface.size() != rules.feasible_lexical.size()) {
    out += " [count mismatch]";
  }
  return out + "\n";
}

}  // namespace varno::testing
