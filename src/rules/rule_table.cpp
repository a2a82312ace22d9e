// The RULE section reader.
//
// A rule is read in the order it is written: the delimited name (which must
// close on its own line), the state and column counts, one lexical and one
// surface header token per column, the column checks, and then the state
// table a row at a time. Apart from the name everything is plain tokens, so
// headers and rows may be broken over lines anywhere.
#include "rules/rule_table.h"

#include <climits>
#include <optional>
#include <string>

#include "common/text_scan.h"
#include "rules/rule_messages.h"

namespace varno {

namespace {

using Token = std::optional<std::string_view>;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next token inside a rule, where the end of the file is always an error.
Token rule_token(const RulesFile& f) {
  Token token = f.reader.next_token();
  if (!token) f.error_here(rule_message(201), "reading RULE");
  return token;
}

bool read_name(const RulesFile& f, Rule& rule) {
  TokenReader& reader = f.reader;
  const Token rest = reader.rest_of_line();
  std::string_view text = rest ? skip_white(*rest) : std::string_view();
  while (text.empty()) {
    const Token line = reader.read_line();
    if (!line) {
      f.error_here(rule_message(201), "reading RULE");
      return false;
    }
    text = *line;
  }
  // The delimiter is one character, in a UTF-8 run all of its bytes.
  const std::string_view delimiter = first_character(text, f.rules.encoding);
  const std::size_t close = text.find(delimiter, delimiter.size());
  if (close != std::string_view::npos) {
    rule.name = std::string(text.substr(delimiter.size(), close - delimiter.size()));
    reader.set_cursor(text.substr(close + delimiter.size()));
  } else {
    // Neither rest_of_line nor read_line leaves a cursor, so the counts are
    // taken from the following lines.
    f.warning_here(rule_message(230), std::string(text).c_str());
    rule.name = std::string(text.substr(delimiter.size()));
  }
  return true;
}

// Reads a count from 1 to `max`; `invalid` is the message for one outside.
bool read_count(const RulesFile& f, int max, const MessageDef& invalid, int& count) {
  const Token token = rule_token(f);
  if (!token) return false;
  count = convert_number(*token);
  if (count < 1 || count > max) {
    f.error_here(invalid, std::string(*token).c_str());
    return false;
  }
  return true;
}

// One header token, which must be a symbol or a subset name.
bool read_header(const RulesFile& f, const MessageDef& invalid, std::string& token_out,
                 SymbolKind& kind_out) {
  const Token token = rule_token(f);
  if (!token) return false;
  kind_out = f.rules.classify_symbol(*token);
  if (kind_out == KIND_NONE) {
    f.error_here(invalid, std::string(*token).c_str());
    return false;
  }
  // Kept as it is classified: in NFC in a UTF-8 run.
  NfcBuffer work;
  token_out = std::string(f.rules.normalized(*token, work));
  return true;
}

bool read_headers(const RulesFile& f, Rule& rule) {
  // Columns are created as their tokens arrive, not from the declared count.
  for (int c = 0; c < rule.column_count; ++c) {
    RuleColumn column;
    if (!read_header(f, rule_message(236), column.lexical, column.lexical_kind)) return false;
    rule.columns.push_back(std::move(column));
  }
  for (RuleColumn& column : rule.columns) {
    if (!read_header(f, rule_message(237), column.surface, column.surface_kind)) return false;
  }
  return true;
}

bool check_columns(const RulesFile& f, const Rule& rule) {
  const int rule_number = static_cast<int>(f.rules.rules.size());
  // These two are placed one line above the last surface header token.
  const int line = f.reader.line() - 1;
  for (std::size_t c = 0; c < rule.columns.size(); ++c) {
    const RuleColumn& column = rule.columns[c];
    const bool lexical_boundary = column.lexical_kind == KIND_BOUNDARY;
    const bool surface_boundary = column.surface_kind == KIND_BOUNDARY;
    const MessageDef* fault = nullptr;
    if (lexical_boundary != surface_boundary) {
      fault = &rule_message(239);
    } else if (column.lexical_kind == KIND_NULL && column.surface_kind == KIND_NULL) {
      fault = &rule_message(243);
    }
    if (fault) {
      f.report_at(MessageKind::Error, line, *fault, rule_number, static_cast<int>(c) + 1,
                  column.lexical.c_str(), column.surface.c_str());
      return false;
    }
  }
  return true;
}

bool read_row(const RulesFile& f, Rule& rule, int state) {
  Token token = rule_token(f);
  if (!token) return false;
  rule.row_lines.push_back(f.reader.line());
  if (convert_number(*token) != state) {
    f.error_here(rule_message(233), std::string(*token).c_str());
    return false;
  }
  std::size_t digits = 0;
  while (digits < token->size() && is_digit((*token)[digits])) ++digits;
  std::string_view indicator_token = *token;
  std::size_t indicator_at = digits;
  if (digits == token->size()) {
    token = rule_token(f);
    if (!token) return false;
    indicator_token = *token;
    indicator_at = 0;
  }
  // Whatever follows the indicator inside its token is ignored.
  const char indicator = indicator_token[indicator_at];
  if (indicator != ':' && indicator != '.') {
    f.error_here(rule_message(234), char_text(indicator_token, indicator_at, f.encoding));
    return false;
  }
  rule.final.push_back(indicator == ':');

  for (int c = 0; c < rule.column_count; ++c) {
    token = rule_token(f);
    if (!token) return false;
    if (!is_digit((*token)[0])) {
      f.error_here(rule_message(238), char_text(*token, 0, f.encoding));
      return false;
    }
    const int next = convert_number(*token);
    if (next > rule.state_count) {
      f.error_here(rule_message(235), std::string(*token).c_str());
      return false;
    }
    rule.next_states.push_back(static_cast<std::int16_t>(next));
  }
  return true;
}

}  // namespace

int convert_number(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    value = value * 10 + (token[i] - '0');
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

bool read_rule(const RulesFile& f) {
  Rule& rule = f.rules.rules.emplace_back();
  rule.line = f.reader.line();
  if (!read_name(f, rule)) return false;
  if (!read_count(f, MAX_RULE_STATES, rule_message(231), rule.state_count)) return false;
  if (!read_count(f, MAX_RULE_COLUMNS, rule_message(232), rule.column_count)) return false;
  if (!read_headers(f, rule)) return false;
  if (!check_columns(f, rule)) return false;
  for (int state = 1; state <= rule.state_count; ++state) {
    if (!read_row(f, rule, state)) return false;
  }
  rule.next_states.shrink_to_fit();
  rule.final.shrink_to_fit();
  rule.row_lines.shrink_to_fit();
  return true;
}

}  // namespace varno
