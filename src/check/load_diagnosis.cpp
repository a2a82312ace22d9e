// The diagnosis reads the files again, but only after a failure and only
// as plain lines and tokens: a rule's layout is taken from its lines (one
// header or row per line, the way rules are written), which the loader
// itself never relies on.
#include "check/load_diagnosis.h"

#include <charconv>
#include <vector>

#include "common/file_system.h"
#include "common/text_scan.h"
#include "common/token_reader.h"
#include "common/utf8.h"
#include "rules/rule_table.h"

namespace varno {

namespace {

// A line whose first token is one of these ends the rule being read in rule_layouts(); RULE itself
// is tested earlier there, because it also opens the next one.
constexpr std::string_view RULES_KEYWORDS[] = {"ALPHABET", "NULL", "ANY", "BOUNDARY",
                                               "SUBSET",   "RULE", "END"};

bool is_rules_keyword(std::string_view token) {
  for (std::string_view k : RULES_KEYWORDS) {
    if (token == k) return true;
  }
  return false;
}

// The tokens are views into `line` and last only as long as its text. A line of white space alone
// gives an empty vector, which callers test before they use front().
std::vector<std::string_view> tokens_of(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(WHITESPACE, at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(WHITESPACE, at);
    if (end == std::string_view::npos) end = line.size();
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// One header or row of a rule. `tokens` leaves out a name and counts that stand on the same line,
// but still includes a row's state number and indicator; row_entries() takes those off.
struct LayoutLine {
  int line;
  std::size_t tokens;
  bool row_indicator_apart;  // a row whose ":" or "." stands as a token of its own
};

struct RuleLayout {
  // The position of the rule among the RULE lines of the file, counted from 1.
  int number = 0;
  int line = 0;
  std::string name;
  int rows = 0;
  int columns = 0;
  std::vector<LayoutLine> body;  // the headers, then the rows
};

// The rules of the file as laid out in lines, up to the first one that
// begins after `stop_line`.
std::vector<RuleLayout> rule_layouts(std::FILE* in, int comment_char, int stop_line) {
  std::vector<RuleLayout> layouts;
  TokenReader reader(in, comment_char);
  bool in_rule = false;
  std::vector<int> counts;
  bool name_pending = false;
  while (std::optional<std::string_view> text = reader.read_line()) {
    std::string_view line = *text;
    std::vector<std::string_view> tokens = tokens_of(line);
    if (tokens.empty()) continue;
    if (tokens.front() == "RULE") {
      if (reader.line() > stop_line) break;
      layouts.push_back({static_cast<int>(layouts.size()) + 1, reader.line(), {}, 0, 0, {}});
      in_rule = true;
      counts.clear();
      line = skip_white(line.substr(line.find("RULE") + 4));
      name_pending = true;
      // The name may stand on a following line; name_pending stays set until a line brings it.
      if (line.empty()) continue;
    } else if (is_rules_keyword(tokens.front())) {
      in_rule = false;
      continue;
    }
    if (!in_rule) continue;
    RuleLayout& rule = layouts.back();
    if (name_pending) {
      name_pending = false;
      // The first character of the name is its delimiter, and the name runs to the next occurrence
      // of it. From "Lowering" 5 7 in double quotes the name is Lowering, and 5 7 is left to be
      // split again. Without a second delimiter the rest of the line is the name.
      const std::size_t close = line.find(line.front(), 1);
      if (close == std::string_view::npos) {
        rule.name = std::string(line.substr(1));
        continue;
      }
      rule.name = std::string(line.substr(1, close - 1));
      line = line.substr(close + 1);
      tokens = tokens_of(line);
    }
    std::size_t used = 0;
    // The two counts, rows and then columns, may share the line of the name or be spread over
    // later lines, so `counts` lives outside the loop and is cleared at each RULE.
    while (counts.size() < 2 && used < tokens.size())
      counts.push_back(convert_number(tokens[used++]));
    if (counts.size() == 2 && rule.columns == 0) {
      rule.rows = counts[0];
      rule.columns = counts[1];
    }
    // A line used up by the name and the counts is not a header or row, and adding it would shift
    // the numbering of the body.
    if (used == tokens.size()) continue;
    const bool apart =
        tokens.size() > used + 1 && (tokens[used + 1] == ":" || tokens[used + 1] == ".");
    rule.body.push_back({reader.line(), tokens.size() - used, apart});
  }
  return layouts;
}

// The entries of a row line: its tokens less the state number and indicator.
std::size_t row_entries(const LayoutLine& row) {
  // "3: 1 2 0" has four tokens and a lead of 1; "3 : 1 2 0" has five and a lead of 2. Both give 3
  // entries. The test below keeps a row shorter than its lead from wrapping round to a huge
  // unsigned number.
  const std::size_t lead = row.row_indicator_apart ? 2 : 1;
  return row.tokens > lead ? row.tokens - lead : 0;
}

void diagnose_rule_layout(FileSystem& fs, const std::string& file, int comment_char, int error_line,
                          Findings& notes) {
  FilePtr in = open_grammar_file(fs, file);
  if (!in) return;
  const std::vector<RuleLayout> layouts = rule_layouts(in.get(), comment_char, error_line);
  // The code below reads body[0] and body[1] as the two headers, so a rule with fewer lines gets
  // no notes.
  if (layouts.empty() || layouts.back().body.size() < 2) return;
  const RuleLayout& rule = layouts.back();
  const std::string title = "rule " + std::to_string(rule.number) + " (" + rule.name + ")";
  const auto columns = static_cast<std::size_t>(rule.columns);
  // Every header and row agreeing on another width: the count is wrong.
  const std::size_t width = rule.body[0].tokens;
  // The lexical header proposes the width. If 5 columns are declared but both headers and all rows
  // have 6, a single note on the RULE line replaces one for each line; one line that differs
  // brings back the line-by-line notes.
  bool all_agree = width != columns;
  for (std::size_t i = 0; i < rule.body.size() && all_agree; ++i)
    all_agree = (i < 2 ? rule.body[i].tokens : row_entries(rule.body[i])) == width;
  if (all_agree) {
    notes.push_back({file, rule.line,
                     title + " is declared with " + std::to_string(columns) +
                         " columns, but its headers and rows have " + std::to_string(width) +
                         " each"});
    return;
  }
  static constexpr const char* HEADERS[] = {"lexical", "surface"};
  for (std::size_t i = 0; i < 2; ++i) {
    if (rule.body[i].tokens != columns) {
      notes.push_back({file, rule.body[i].line,
                       "the " + std::string(HEADERS[i]) + " header of " + title + " has " +
                           std::to_string(rule.body[i].tokens) + " symbols for its " +
                           std::to_string(columns) + " columns"});
    }
  }
  // The body starts with two headers, so body[2] is row 1 and the printed number is i - 1.
  for (std::size_t i = 2; i < rule.body.size(); ++i) {
    const std::size_t entries = row_entries(rule.body[i]);
    if (entries == columns) continue;
    notes.push_back({file, rule.body[i].line,
                     "row " + std::to_string(i - 1) + " of " + title + " has " +
                         std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                         " for its " + std::to_string(columns) + " columns"});
  }
}

// Where ALTERNATION `name` is declared in the lexicon file or a file it
// includes: the file and line, or nothing.
std::optional<std::pair<std::string, int>> find_alternation_block(FileSystem& fs,
                                                                  const std::string& file,
                                                                  int comment_char,
                                                                  std::string_view name,
                                                                  bool follow_includes) {
  FilePtr in = open_grammar_file(fs, file);
  if (!in) return std::nullopt;
  TokenReader reader(in.get(), comment_char);
  // The token before the current one, kept as a copy so that it does not depend on the reader's
  // view after the next read.
  std::string previous;
  while (std::optional<std::string_view> token = reader.next_token()) {
    if (previous == "ALTERNATION" && *token == name) return std::pair{file, reader.line()};
    // The call for an included file passes false, so includes are followed one level deep and
    // files that include each other cannot recurse without end.
    if (previous == "INCLUDE" && follow_includes) {
      std::string included(*token);
      const std::size_t base = included.find_last_of("/\\");
      // The dot is looked for only after the last slash, so a dot in a directory name does not
      // count: "lex.d/nouns" becomes "lex.d/nouns.lex", while "nouns.txt" stays as it is.
      if (included.find('.', base == std::string::npos ? 0 : base + 1) == std::string::npos)
        included += ".lex";
      if (auto found = find_alternation_block(fs, included, comment_char, name, false))
        return found;
    }
    previous = std::string(*token);
  }
  return std::nullopt;
}

void diagnose_continuation(FileSystem& fs, const LoaderError& error,
                           const std::string& lexicon_file, int comment_char, Findings& notes) {
  // "Invalid continuation class %s for %s"
  constexpr std::string_view LEAD = "Invalid continuation class ";
  // The name is cut out of the message itself: "Invalid continuation class Nouns for cat" gives
  // Nouns. A message with other wording ends in no note, so this text must stay in step with the
  // loader's.
  if (!error.text.starts_with(LEAD)) return;
  const std::string_view rest = std::string_view(error.text).substr(LEAD.size());
  const std::size_t space = rest.find(" for ");
  if (space == std::string_view::npos) return;
  const std::string_view name = rest.substr(0, space);
  // The search starts from the main lexicon file, not from the file of the error, because the
  // declaration may stand in another one. If it is found nowhere, there is nothing to point to.
  const auto found = find_alternation_block(fs, lexicon_file, comment_char, name, true);
  if (!found) return;
  notes.push_back({found->first, found->second,
                   "ALTERNATION " + std::string(name) +
                       " is declared here, after its use on line " + std::to_string(error.line) +
                       " of " + error.file +
                       "; declare alternations before the entries that use them"});
}

bool starts_with_bom(FileSystem& fs, const std::string& file) {
  FilePtr in = open_grammar_file(fs, file);
  if (!in) return false;
  char head[3];
  // A file of fewer than three bytes fails the length test, so bytes of `head` that were not
  // filled are not compared.
  return std::fread(head, 1, 3, in.get()) == 3 && std::string_view(head, 3) == UTF8_BOM;
}

}  // namespace

std::optional<LoaderError> last_loader_error(std::string_view messages) {
  // The search runs backwards for the last message, and the newline in the pattern keeps an ERROR
  // in the middle of a line from matching.
  const std::size_t at = messages.rfind("\nERROR ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = messages.substr(at + 7);
  LoaderError error;
  const auto [end, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), error.number);
  if (problem != std::errc()) return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  const std::size_t colon = rest.find(":\n    ");
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view place = rest.substr(0, colon);
  if (place.starts_with(" on line ")) {
    place.remove_prefix(9);
    const auto [line_end, bad] =
        std::from_chars(place.data(), place.data() + place.size(), error.line);
    if (bad != std::errc()) return std::nullopt;
    place.remove_prefix(static_cast<std::size_t>(line_end - place.data()));
  }
  // Both words take four characters with their spaces, so one substr serves for either. With
  // neither, the file stays empty.
  if (place.starts_with(" of ") || place.starts_with(" in "))
    error.file = std::string(place.substr(4));
  std::string_view text = rest.substr(colon + 6);
  error.text = std::string(text.substr(0, text.find('\n')));
  return error;
}

Findings diagnose_load_failure(FileSystem& fs, std::string_view messages,
                               const LanguageFiles& files) {
  Findings notes;
  // These notes do not need a parsed error, so they are given even when the messages hold no
  // numbered one.
  if (!files.utf8 && messages.find("byte-order mark") == std::string_view::npos) {
    for (const std::optional<std::string>& file :
         {std::optional<std::string>(files.control_file), files.text_control_file, files.rules_file,
          files.lexicon_file}) {
      if (file && starts_with_bom(fs, *file)) {
        notes.push_back({*file, 1,
                         "the file starts with a byte-order mark (EF BB BF), which is read as "
                         "part of its first word; save it without one"});
      }
    }
  }
  const std::optional<LoaderError> error = last_loader_error(messages);
  // Both diagnoses below work from a line number, so an error without one ends here with the notes
  // gathered so far.
  if (!error || error->line == 0) return notes;
  // The file is compared as well as the number, because the error's line is then used as a
  // position in the rules file.
  if (error->number >= 200 && error->number < 300 && files.rules_file &&
      error->file == *files.rules_file) {
    diagnose_rule_layout(fs, *files.rules_file, files.comment_char, error->line, notes);
  }
  if (error->number == 309 && files.lexicon_file) {
    diagnose_continuation(fs, *error, *files.lexicon_file, files.comment_char, notes);
  }
  return notes;
}

}  // namespace varno
