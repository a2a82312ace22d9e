// Tables from field markers to the one-character codes that a coded record
// carries in their place, so that a loader dispatches on a single byte.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace varno {

struct CodeRow {
  std::string_view marker;  // with its leading backslash, e.g. "\\rules"
  char code;
};

// An ordered list of rows. Markers compare byte for byte (case matters) and
// the first equal row wins. The table only views its rows: they must outlive
// it (the program's two tables below are constants).
class CodeTable {
 public:
  constexpr explicit CodeTable(std::span<const CodeRow> rows) : rows_(rows) {}

  // The code of the marker `name` written without its backslash ("rules"),
  // or nothing when no row holds "\\" + name.
  std::optional<char> code_for(std::string_view name) const;

  std::span<const CodeRow> rows() const { return rows_; }

 private:
  std::span<const CodeRow> rows_;
};

inline constexpr CodeRow CONTROL_FILE_ROWS[] = {
    {"\\textin", 'T'}, {"\\rules", 'R'}, {"\\lexicon", 'L'},  {"\\scl", 'S'},
    {"\\ach", 'A'},    {"\\dch", 'D'},   {"\\encoding", 'E'},
};

inline constexpr CodeRow TEXT_CONTROL_ROWS[] = {
    {"\\wfc", 'A'},   {"\\luwfc", 'L'}, {"\\noincap", 'K'}, {"\\incl", 'N'},    {"\\excl", 'X'},
    {"\\ch", 'C'},    {"\\scl", 'S'},   {"\\format", 'a'},  {"\\barchar", 'b'}, {"\\barcodes", 'c'},
    {"\\ambig", 'd'}, {"\\dsc", 'e'},   {"\\nocap", 'f'},
};

// The control file's fields.
inline constexpr CodeTable CONTROL_FILE_CODES{CONTROL_FILE_ROWS};
// The text-input control file's fields.
inline constexpr CodeTable TEXT_CONTROL_CODES{TEXT_CONTROL_ROWS};

}  // namespace varno
