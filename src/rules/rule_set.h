// The rule set of one language: its symbol vocabulary (alphabet, the NULL,
// ANY and BOUNDARY symbols, subsets), its two-level rules with their state
// tables, and the feasible pairs.
//
// A symbol is a number (common/symbol.h: a byte value in an 8-bit run, a
// code point in a UTF-8 run), compared exactly; sets of symbols are strings
// of distinct symbols, and lists of lexical:surface pairs are two strings of
// equal length read position by position. The rules loader fills a RuleSet
// once; afterwards it is only read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/encoding.h"
#include "common/symbol.h"
#include "common/token_reader.h"
#include "common/unicode.h"

namespace varno {

// The kind of a symbol at the head of a rule column. Bit flags, so that a
// group is tested with one mask.
enum SymbolKind : std::uint8_t {
  KIND_NONE = 0,  // no kind: neither a declared symbol nor a subset name
  KIND_ALPHABETIC = 1,
  KIND_SUBSET = 2,
  KIND_NULL = 4,
  KIND_ANY = 8,
  KIND_BOUNDARY = 16,
};

// The single-character kinds and the set kinds; KIND_BOUNDARY is in neither.
inline constexpr unsigned KIND_SINGLE_CHARACTER = KIND_ALPHABETIC | KIND_NULL;  // 5
inline constexpr unsigned KIND_SET = KIND_SUBSET | KIND_ANY;                    // 10
// The kinds that head a column with one symbol: such a column names a pair.
inline constexpr unsigned KIND_ONE_SYMBOL = KIND_ALPHABETIC | KIND_NULL | KIND_BOUNDARY;

inline constexpr std::size_t MAX_ALPHABET_CHARACTERS = 255;
// The alphabet of a UTF-8 run; the search numbers its symbols in 16 bits.
inline constexpr std::size_t MAX_UTF8_ALPHABET_CHARACTERS = 10000;
inline constexpr std::size_t MAX_SUBSET_NAME = 255;
inline constexpr int MAX_RULE_STATES = 32767;
inline constexpr int MAX_RULE_COLUMNS = 32767;

struct Subset {
  std::string name;      // at most MAX_SUBSET_NAME bytes, unique among subsets
  SymbolString members;  // alphabetic characters and the NULL symbol, each once
};

struct RuleColumn {
  std::string lexical;  // the header token as written: one symbol or a subset name
  SymbolKind lexical_kind = KIND_NONE;
  std::string surface;
  SymbolKind surface_kind = KIND_NONE;
  // The feasible pairs the column stands for, after precedence between the
  // columns of its rule: pair p is (pairs_lexical[p], pairs_surface[p]), in
  // feasible-pair order. Empty until compute_feasible_pairs.
  SymbolString pairs_lexical;
  SymbolString pairs_surface;
  // Number of pairs of the expansion before precedence was applied.
  int pair_count = 0;
};

struct Rule {
  std::string name;
  int line = 0;                     // of its RULE keyword in the rules file
  std::vector<int> row_lines;       // row_lines[s - 1]: the line where state s's row begins
  int state_count = 0;              // 1 to MAX_RULE_STATES once read; state 1 starts
  int column_count = 0;             // 1 to MAX_RULE_COLUMNS once read
  std::vector<RuleColumn> columns;  // left to right
  // final[s - 1]: state s is final.
  std::vector<bool> final;
  // The state table, row by row: entry (s - 1) * column_count + (c - 1) is
  // the next state from state s after a pair of column c (0: the rule
  // blocks). It grows a row at a time as the file is read, so a rule that
  // failed to load may hold fewer rows than state_count.
  std::vector<std::int16_t> next_states;
  // pair_column[k]: the leftmost column whose pairs hold feasible pair k
  // (from 0), or NO_COLUMN when none does. Filled with the pairs
  // (compute_feasible_pairs); with next_states it is the whole table, so
  // that a rule's memory follows its own columns, not every pair of the file.
  std::vector<std::int16_t> pair_column;

  // State s (1-based) after a pair of column c (0-based index in columns).
  int next_state(int state, int column) const {
    return next_states[static_cast<std::size_t>(state - 1) *
                           static_cast<std::size_t>(column_count) +
                       static_cast<std::size_t>(column)];
  }
  bool is_final(int state) const { return final[static_cast<std::size_t>(state - 1)]; }
};

// A feasible pair that no column of a rule holds (Rule::pair_column).
inline constexpr std::int16_t NO_COLUMN = -1;

struct RuleSet {
  // How the symbols were written, and so how they are shown again.
  Encoding encoding = Encoding::BYTES;
  // Distinct symbols in declaration order, at most MAX_ALPHABET_CHARACTERS
  // (8-bit) or MAX_UTF8_ALPHABET_CHARACTERS (UTF-8).
  SymbolString alphabet;
  Symbol null_symbol = 0;  // 0 while not declared
  Symbol any_symbol = 0;
  Symbol boundary_symbol = 0;
  std::vector<Subset> subsets;  // in declaration order
  std::vector<Rule> rules;      // in file order; a rule's number is its index + 1
  // Feasible pair k is (feasible_lexical[k], feasible_surface[k]); each pair
  // once, in order of first mention in the rules' column headers.
  SymbolString feasible_lexical;
  SymbolString feasible_surface;
  int feasible_count = 0;
  // Just after the END keyword in the rules file; line 0 when the file had
  // none. What follows it is never read.
  LinePlace end;

  // True when `c` is alphabetic or the declared NULL symbol.
  bool is_form_symbol(Symbol c) const;
  // The members of the first subset named exactly `name`, or nullptr.
  const SymbolString* find_subset(std::string_view name) const;
  // The kind of a column header token (KIND_NONE when it has none). A
  // one-character token is alphabetic, ANY, NULL or BOUNDARY before it is a
  // subset name.
  SymbolKind classify_symbol(std::string_view token) const;
  // A token of the rules or the lexicon as this rule set reads it: in NFC
  // in a UTF-8 run (then perhaps a view of `work`), as it stands in an
  // 8-bit one.
  std::string_view normalized(std::string_view token, NfcBuffer& work) const;
  // The symbols of such a token, read in this rule set's encoding.
  SymbolString symbols_of(std::string_view token) const;
  // The one symbol of a header token of one character, or 0 for a longer
  // (or empty) token.
  Symbol single_symbol(std::string_view token) const;
  // The text of a symbol, for messages, results and listings.
  std::string text_of(SymbolView symbols) const { return encode_symbols(symbols, encoding); }
  std::string text_of(Symbol symbol) const {
    return encode_symbols(SymbolView(&symbol, 1), encoding);
  }
  void append_text(std::string& out, Symbol symbol) const { append_symbol(out, symbol, encoding); }
  SymbolText message_text(Symbol symbol) const { return symbol_text(symbol, encoding); }
  // Position of the pair lexical:surface among the feasible pairs, or -1.
  int find_feasible_pair(Symbol lexical, Symbol surface) const;
};

// RuleSet::is_form_symbol as a table, for testing many characters: made
// from a complete rule set, which it does not follow afterwards.
class FormSymbolTest {
 public:
  explicit FormSymbolTest(const RuleSet& rules);
  bool operator()(Symbol c) const { return c < SMALL ? small_[c] : large_.contains(c); }

 private:
  static constexpr Symbol SMALL = 256;
  std::array<bool, SMALL> small_{};
  std::unordered_set<Symbol> large_;
};

// The position of the first `c` in `s` counting from 0, or -1.
int index_of(std::string_view s, char c);
int index_of(SymbolView s, Symbol c);

}  // namespace varno
