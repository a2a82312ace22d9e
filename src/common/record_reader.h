// The reader of marked-field files (the control file and the text-input
// control file): a field begins with a backslash marker at the very start of
// a line and runs up to the next such line.
//
// One record spans the whole file. The reader removes comments, splits the
// text into fields, drops the fields whose marker the caller's CodeTable does
// not hold, and writes each kept field as its code character, the marker's
// remaining characters as blanks, the rest of the field (line feeds
// included) and a zero byte; END_OF_RECORD follows the last field. A carriage
// return directly before a line feed is not stored, so such files read like
// files with plain line feeds. The reader reports nothing; a read error counts
// as the end of the file. A record has no size limit of its own, but a line
// longer than MAX_LINE_BYTES stops the reading: there is then no record.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_table.h"
#include "common/encoding.h"
#include "common/token_reader.h"

namespace varno {

inline constexpr char END_OF_RECORD = 0x18;

// One kept field: its code and its text, from the byte after the code up to
// (not including) the terminator. The text starts with the blanks that stand
// for the marker's remaining characters; callers skip white space first.
struct RecordField {
  char code;
  std::string_view text;
};

class CodedRecord {
 public:
  // The record exactly as laid out, END_OF_RECORD included.
  std::string_view bytes() const { return bytes_; }
  // The kept fields in file order. Their texts view this record. A zero byte
  // read from the file stays part of its field's text.
  std::vector<RecordField> fields() const;

 private:
  friend class RecordReader;
  std::string bytes_;
  std::vector<std::size_t> terminators_;  // offset of each field's zero byte
};

class RecordReader {
 public:
  // Attaches the reader to `in` (not owned; it must stay open while records
  // are read), with `comment_char` (a byte value) starting comments that run
  // to the end of their line. Clears the end-of-input mark. With
  // `pass_over_bom`, a UTF-8 byte-order mark at the start of the file is not
  // part of the record. In a UTF-8 file, `comment_char` is a character.
  void start_file(std::FILE* in, int comment_char, bool pass_over_bom = false,
                  Encoding encoding = Encoding::BYTES);

  // Reads the rest of the file as one record and returns it, or nullptr when
  // the file has already been read to its end or holds a line longer than
  // MAX_LINE_BYTES (see long_line). The record belongs to the reader and
  // stays valid while the reader lives and until the next read_record.
  const CodedRecord* read_record(const CodeTable& table);

  // The number of the line longer than MAX_LINE_BYTES that stopped the last
  // read_record, or 0.
  int long_line() const { return long_line_; }

  // The number of the first line that the last read_record met that is not
  // valid UTF-8 (comments included), or 0. Lines after a line too long are
  // not looked at.
  int invalid_utf8_line() const { return invalid_utf8_line_; }

 private:
  bool end_field(std::size_t field_start, const CodeTable& table);
  // True when the bytes after a first byte of the comment character are the
  // rest of it (always, for a character of one byte).
  bool comment_follows();

  std::FILE* in_ = nullptr;
  int comment_char_ = ';';
  std::string comment_rest_;  // UTF-8: the comment character's bytes after its first
  bool pass_over_bom_ = false;
  bool at_end_ = false;
  int long_line_ = 0;
  int invalid_utf8_line_ = 0;
  std::string pending_;   // bytes read ahead, given out before the stream's
  std::string raw_line_;  // the physical line read so far
  CodedRecord record_;
};

// Writes "\nVARNO: Line %d of %s is longer than %d bytes\n" to `err`: how
// the loaders of marked-field files report RecordReader::long_line().
void report_long_line(int line, const std::string& file_name, std::FILE* err);

}  // namespace varno
