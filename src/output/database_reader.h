// Reading an output database back, record by record: the reverse of the
// record writer, for the tools that count and compare analyses.
//
// A record is its \a line, then the \d, \w, \f, \c and \n lines that apply,
// in that order and each at most once, and an empty line; an escaped \f or
// \n text may go on over lines that begin with a tab. Anything else (a
// field out of order, a result notation whose count does not match its
// strings, a file that ends inside a record) is not guessed at: the reader
// stops and says on which line the database breaks.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

struct DatabaseRecord {
  int line = 0;  // the line of its \a field, counting from 1
  // Parallel lists, as the word loop filled them; both empty for a word
  // that got no analysis (or a record without a word).
  std::vector<std::string> analyses;
  std::vector<std::string> decompositions;
  std::string failed_word;          // the word inside a zero-form \a
  std::optional<std::string> word;  // the \w field
  std::string format_text;          // \f, escaped as written (continuations joined by "\n\t")
  std::string trailing_text;        // \n, likewise
  int capitalisation = 0;           // \c
  std::string analysis_line;        // the \a line and the \d line as written, for
  std::string decomposition_line;   // showing a record (the latter empty when absent)

  bool analysed() const { return !analyses.empty(); }
  // A record without a word (the text after the last word, say) has a zero
  // form with no word in it and no \w.
  bool has_word() const { return analysed() || !failed_word.empty() || word.has_value(); }
  // The word as the record holds it: \w first, else a failed word's form;
  // empty when the record does not hold it.
  std::string_view shown_word() const { return word ? std::string_view(*word) : failed_word; }
};

// Parses a result notation (the text of an \a or \d line after "\a ") with
// ambiguity marker `marker` (its bytes: one character, of one byte or, in a
// UTF-8 database, of several) into `strings` (for the zero form: no strings,
// and its word into `zero_word`). False when the text is not a well-formed
// notation.
bool parse_result_notation(std::string_view text, std::string_view marker,
                           std::vector<std::string>& strings, std::string& zero_word);

class DatabaseReader {
 public:
  // Reads `in` (not owned; it stays open while the reader is used).
  DatabaseReader(std::FILE* in, std::string_view marker) : in_(in), marker_(marker) {}

  enum class Status { RECORD, END, BROKEN };

  // The next record into `record`; END after the last one; BROKEN, with
  // error_line() and error() saying where and why, when the database cannot
  // be read on. Nothing is read after BROKEN.
  Status next(DatabaseRecord& record);

  int error_line() const { return error_line_; }
  const std::string& error() const { return error_; }

 private:
  bool read_line(std::string& line);
  Status broken(int line, std::string text);

  std::FILE* in_;
  std::string marker_;
  int line_ = 0;
  bool cut_off_ = false;  // the last line read ended without a line feed
  bool failed_ = false;
  int error_line_ = 0;
  std::string error_;
};

}  // namespace varno
