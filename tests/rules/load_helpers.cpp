/*
 * Turns rules text and rule sets into short strings that tests can compare. Loading puts the text
 * into an in-memory file, runs load_rules on it and rewrites the captured output as one line per
 * message. Output that does not fit the expected layout is kept and marked, so that it makes a
 * comparison fail instead of vanishing.
 */
#include "rules/load_helpers.h"

#include <string_view>

#include "rules/rules_loader.h"
#include "support/capture.h"

namespace varno::testing {

namespace {

// Removes prefix from rest only if it is there; otherwise rest stays as it was, so callers can try
// one prefix after another.
bool take(std::string_view& rest, std::string_view prefix) {
  if (rest.substr(0, prefix.size()) != prefix) return false;
  rest.remove_prefix(prefix.size());
  return true;
}

std::string compact_messages(const std::string& raw, const std::string& file) {
  std::string out;
  std::string_view rest = raw;
  // This line is optional: error 200, for a file that cannot be opened, comes without it.
  take(rest, "Rules being loaded from " + file + "\n");
  while (!rest.empty()) {
    const bool error = take(rest, "\nERROR ");
    if (!error && !take(rest, "\nWARNING ")) break;
    // The separator is 6 characters long, a colon, a line feed and four blanks, which is the 6
    // added and subtracted below.
    const std::size_t body = rest.find(":\n    ");
    const std::size_t end = rest.find('\n', body == std::string_view::npos ? 0 : body + 6);
    if (body == std::string_view::npos || end == std::string_view::npos) break;
    // "201 on line 3 of <file>", "229" or "200 in <file>"
    std::string head(rest.substr(0, body));
    const std::string text(rest.substr(body + 6, end - body - 6));
    rest.remove_prefix(end + 1);
    // An error is closed by an empty line, a warning is not.
    if (error && !take(rest, "\n")) return out + "[error without empty line]" + std::string(rest);
    const std::string of_file = " of " + file;
    if (head.size() > of_file.size() && head.ends_with(of_file))
      head.resize(head.size() - of_file.size());
    const std::size_t on_line = head.find(" on line ");
    if (on_line != std::string::npos) head.replace(on_line, 9, "@");
    out += (error ? "E" : "W") + head + " " + text + "\n";
  }
  return rest.empty() ? out : out + "[unparsed]" + std::string(rest);
}

}  // namespace

LoadResult load_text(const std::string& text, int comment_char, Encoding encoding) {
  MemoryFileSystem files;
  const std::string file = "lang.rul";
  files.add_file(file, text);
  CapturedStream err;
  LoadResult result;
  result.loaded = load_rules(files, file, result.rules, comment_char, err.get(), true, encoding);
  result.raw = err.contents();
  result.messages = compact_messages(result.raw, file);
  return result;
}

std::string dump(const RuleSet& rules) {
  std::string out = "alphabet " + rules.text_of(rules.alphabet);
  // A symbol that was not declared is zero and prints as "-", which keeps the three positions
  // readable.
  for (const Symbol c : {rules.null_symbol, rules.any_symbol, rules.boundary_symbol}) {
    out += c ? " " + rules.text_of(c) : std::string(" -");
  }
  out += "\n";
  for (const Subset& subset : rules.subsets)
    out += "subset " + subset.name + " " + rules.text_of(subset.members) + "\n";
  for (const Rule& rule : rules.rules) {
    out += "rule [" + rule.name + "] " + std::to_string(rule.state_count) + "x" +
           std::to_string(rule.column_count) + "\n";
    for (const RuleColumn& column : rule.columns) {
      out += "  " + column.lexical + ":" + column.surface + " " +
             std::to_string(column.lexical_kind) + "/" + std::to_string(column.surface_kind) +
             " n=" + std::to_string(column.pair_count);
      for (std::size_t p = 0; p < column.pairs_lexical.size(); ++p) {
        out += " " + rules.text_of(column.pairs_lexical[p]) + ":" +
               rules.text_of(column.pairs_surface[p]);
      }
      // The loop above is bounded by the lexical list alone, so a longer surface list would
      // otherwise go unnoticed.
      if (column.pairs_surface.size() != column.pairs_lexical.size()) out += " [unequal]";
      out += "\n";
    }
    const std::size_t rows = rule.final.size();
    for (std::size_t s = 0; s < rows; ++s) {
      // rule.final is indexed from 0 but states are numbered from 1; next_state takes the state
      // number and a column from 0.
      out += "  " + std::to_string(s + 1) + (rule.final[s] ? ":" : ".");
      for (int c = 0; c < rule.column_count; ++c) {
        out += " " + std::to_string(rule.next_state(static_cast<int>(s) + 1, c));
      }
      out += "\n";
    }
  }
  out += "feasible";
  for (std::size_t k = 0; k < rules.feasible_lexical.size(); ++k) {
    out += " " + rules.text_of(rules.feasible_lexical[k]) + ":" +
           rules.text_of(rules.feasible_surface[k]);
  }
  // The count is stored apart from the two lists, so all three must agree.
  if (rules.feasible_count != static_cast<int>(rules.feasible_lexical.size()) ||
      rules.feasible_surface.size() != rules.feasible_lexical.size()) {
    out += " [count mismatch]";
  }
  return out + "\n";
}

}  // namespace varno::testing
