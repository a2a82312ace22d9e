// The rules file loader.
//
// The file is a flat sequence of sections, each begun by a keyword token:
// the alphabet first, then NULL, ANY, BOUNDARY, SUBSET and RULE sections in
// any order, closed by END or the end of the file. Every section is checked
// as it is read, so a symbol or subset can be used only after its
// declaration. The first error ends the load and empties the rule set;
// warnings never stop it. Once the declarations are complete the feasible
// pairs are computed and every rule is checked against them.
#include "rules/rules_loader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/file_system.h"
#include "common/utf8.h"
#include "rules/feasible_pairs.h"
#include "rules/rule_messages.h"
#include "rules/rule_table.h"
#include "rules/rules_file.h"

namespace varno {

namespace {

using Token = std::optional<std::string_view>;

constexpr std::array<std::string_view, 7> KEYWORDS = {"ALPHABET", "NULL", "ANY", "BOUNDARY",
                                                      "SUBSET",   "RULE", "END"};

bool is_keyword(std::string_view token) {
  for (std::string_view keyword : KEYWORDS) {
    if (token == keyword) return true;
  }
  return false;
}

// The messages of one special-symbol section, which differ only in their
// numbers and in which symbols are "the other two".
struct SpecialSymbolSyntax {
  const char* eof_context;
  Symbol RuleSet::*symbol;
  const MessageDef* no_value;
  const MessageDef* alphabetic;
  const MessageDef* redefined;
  Symbol RuleSet::*first_other;
  const MessageDef* same_as_first_other;
  Symbol RuleSet::*second_other;
  const MessageDef* same_as_second_other;
};

constexpr SpecialSymbolSyntax NULL_SYNTAX = {
    "reading NULL symbol", &RuleSet::null_symbol,     &rule_message(206),
    &rule_message(207),    &rule_message(208),        &RuleSet::any_symbol,
    &rule_message(209),    &RuleSet::boundary_symbol, &rule_message(210)};
constexpr SpecialSymbolSyntax ANY_SYNTAX = {
    "reading ANY symbol", &RuleSet::any_symbol,      &rule_message(211),
    &rule_message(212),   &rule_message(213),        &RuleSet::null_symbol,
    &rule_message(214),   &RuleSet::boundary_symbol, &rule_message(215)};
constexpr SpecialSymbolSyntax BOUNDARY_SYNTAX = {
    "reading BOUNDARY symbol", &RuleSet::boundary_symbol, &rule_message(216),
    &rule_message(217),        &rule_message(218),        &RuleSet::null_symbol,
    &rule_message(219),        &RuleSet::any_symbol,      &rule_message(220)};

// Reads the ALPHABET section; on success `keyword` is the keyword after it.
bool read_alphabet(const RulesFile& f, std::string_view& keyword) {
  SymbolString& alphabet = f.rules.alphabet;
  const std::size_t most =
      f.rules.encoding == Encoding::BYTES ? MAX_ALPHABET_CHARACTERS : MAX_UTF8_ALPHABET_CHARACTERS;
  Token token = f.reader.next_token();
  for (; token && !is_keyword(*token); token = f.reader.next_token()) {
    for (const Symbol c : f.rules.symbols_of(*token)) {
      if (index_of(alphabet, c) >= 0) {
        f.warning_here(rule_message(205), f.rules.message_text(c));
      } else if (alphabet.size() >= most) {
        f.warning_here(rule_message(204));
      } else {
        alphabet.push_back(c);
      }
    }
  }
  if (!token) {
    f.error_here(rule_message(201), "reading ALPHABET characters");
    return false;
  }
  if (alphabet.empty()) {
    f.error_here(rule_message(203));
    return false;
  }
  keyword = *token;
  return true;
}

bool read_special_symbol(const RulesFile& f, const SpecialSymbolSyntax& syntax) {
  const int keyword_line = f.reader.line();
  const auto error = [&](const MessageDef* def, auto... args) {
    f.report_at(MessageKind::Error, keyword_line, *def, args...);
    return false;
  };
  const Token token = f.reader.next_token();
  if (!token) {
    f.error_here(rule_message(201), syntax.eof_context);
    return false;
  }
  if (is_keyword(*token)) return error(syntax.no_value);
  // The rest of the token is ignored. Lines never hold a NUL byte, so the
  // character is never the "undeclared" value 0.
  const Symbol c = f.rules.symbols_of(*token)[0];
  if (index_of(f.rules.alphabet, c) >= 0) return error(syntax.alphabetic, f.rules.message_text(c));
  if (f.rules.*syntax.symbol != 0) return error(syntax.redefined);
  if (f.rules.*syntax.first_other == c) return error(syntax.same_as_first_other);
  if (f.rules.*syntax.second_other == c) return error(syntax.same_as_second_other);
  f.rules.*syntax.symbol = c;
  return true;
}

// Reads a SUBSET section; on success `keyword` is the keyword that closed it.
bool read_subset(const RulesFile& f, std::string_view& keyword) {
  const int keyword_line = f.reader.line();
  const auto error = [&](const MessageDef& def, auto... args) {
    f.report_at(MessageKind::Error, keyword_line, def, args...);
    return false;
  };
  Token token = f.reader.next_token();
  if (!token) {
    f.error_here(rule_message(201), "reading SUBSET name");
    return false;
  }
  if (is_keyword(*token)) return error(rule_message(221));
  Subset subset;
  // In a UTF-8 run the name is matched in NFC, as headers are, and cut at
  // a character.
  NfcBuffer work;
  const std::string_view written = f.rules.normalized(*token, work);
  const std::size_t name_bytes = f.rules.encoding == Encoding::BYTES
                                     ? std::min(written.size(), MAX_SUBSET_NAME)
                                     : prefix_bytes(written, MAX_SUBSET_NAME);
  subset.name = std::string(written.substr(0, name_bytes));
  const char* name = subset.name.c_str();

  for (token = f.reader.next_token(); token && !is_keyword(*token); token = f.reader.next_token()) {
    for (const Symbol c : f.rules.symbols_of(*token)) {
      if (!f.rules.is_form_symbol(c)) {
        return error(rule_message(224), name, f.rules.message_text(c));
      }
      if (index_of(subset.members, c) >= 0) {
        f.report_at(MessageKind::Warning, keyword_line, rule_message(225), name,
                    f.rules.message_text(c));
      } else {
        subset.members.push_back(c);
      }
    }
  }
  if (!token) {
    f.error_here(rule_message(201), "reading SUBSET characters");
    return false;
  }
  const RuleSet& rules = f.rules;
  const Symbol one = rules.single_symbol(subset.name);
  const bool clashes_with_symbol =
      one != 0 && (index_of(rules.alphabet, one) >= 0 || one == rules.null_symbol ||
                   one == rules.boundary_symbol || one == rules.any_symbol);
  if (clashes_with_symbol || rules.find_subset(subset.name)) {
    return error(rule_message(222), name);
  }
  if (subset.members.empty()) return error(rule_message(223), name);
  keyword = *token;
  f.rules.subsets.push_back(std::move(subset));
  return true;
}

bool read_declarations(const RulesFile& f) {
  Token token = f.reader.next_token();
  if (!token) {
    f.error_here(rule_message(201), "nothing in file");
    return false;
  }
  if (*token != "ALPHABET") {
    f.error_here(rule_message(202));
    return false;
  }
  std::string_view keyword;
  if (!read_alphabet(f, keyword)) return false;
  token = keyword;

  while (token && *token != "END") {
    const SpecialSymbolSyntax* special = *token == "NULL"       ? &NULL_SYNTAX
                                         : *token == "ANY"      ? &ANY_SYNTAX
                                         : *token == "BOUNDARY" ? &BOUNDARY_SYNTAX
                                                                : nullptr;
    if (special) {
      if (!read_special_symbol(f, *special)) return false;
      token = f.reader.next_token();
    } else if (*token == "SUBSET") {
      if (!read_subset(f, keyword)) return false;
      token = keyword;
    } else if (*token == "RULE") {
      if (!read_rule(f)) return false;
      token = f.reader.next_token();
    } else {
      f.error_here(rule_message(226), std::string(*token).c_str());
      return false;
    }
  }
  if (f.reader.stopped()) {
    f.report_long_line();
    return false;
  }
  if (token) f.rules.end = f.reader.place_after(*token);

  if (f.rules.any_symbol == 0) {
    report_message(f.err, MessageKind::Warning, rule_message(227), std::nullopt, nullptr);
  }
  if (f.rules.null_symbol == 0) {
    report_message(f.err, MessageKind::Warning, rule_message(228), std::nullopt, nullptr);
  }
  if (f.rules.boundary_symbol == 0) {
    report_message(f.err, MessageKind::Error, rule_message(229), std::nullopt, nullptr);
    return false;
  }
  return true;
}

}  // namespace

bool load_rules(FileSystem& files, const std::string& file_name, RuleSet& rules, int comment_char,
                std::FILE* err, bool announce, Encoding encoding) {
  FilePtr file = open_grammar_file(files, file_name);
  if (!file) {
    report_message(err, MessageKind::Error, rule_message(200), std::nullopt, nullptr,
                   file_name.c_str());
    return false;
  }
  if (announce) std::fprintf(err, "Rules being loaded from %s\n", file_name.c_str());
  rules = RuleSet{};
  rules.encoding = encoding;
  TokenReader reader(file.get(), comment_char, encoding);
  const RulesFile f{reader, file_name, err, rules, encoding};
  if (!read_declarations(f)) {
    rules = RuleSet{};
    rules.encoding = encoding;
    return false;
  }
  file.reset();
  rules.subsets.shrink_to_fit();
  rules.rules.shrink_to_fit();
  compute_feasible_pairs(rules, err);
  return true;
}

bool load_rules(const std::string& file_name, RuleSet& rules, int comment_char, std::FILE* err,
                bool announce, Encoding encoding) {
  RealFileSystem files;
  return load_rules(files, file_name, rules, comment_char, err, announce, encoding);
}

}  // namespace varno
