// Records are written straight into the stream's buffer and numbers are
// formatted by hand: a record costs a few instructions per byte rather than
// a locked library call per field.
#include "output/record_writer.h"

#include <cstdio>

#include "common/file_opener.h"
#include "common/stream_write.h"

namespace varno {

namespace {

void put(std::FILE* out, std::string_view s) { put_bytes(out, s); }

// Fills the buffer from its end, as the digits come out lowest first. The 24 bytes hold the
// longest 64-bit value, 19 digits and a sign.
void put_number(std::FILE* out, long long n) {
  char digits[24];
  int at = sizeof digits;
  const bool negative = n < 0;
  // Negating in unsigned arithmetic keeps the smallest long long valid, whose positive counterpart
  // does not fit the signed type.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  // The body runs at least once, so that 0 is written as a digit.
  do {
    digits[--at] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) digits[--at] = '-';
  put(out, std::string_view(digits + at, sizeof digits - static_cast<std::size_t>(at)));
}

// The escape for a byte, or nullptr when the byte stands for itself.
const char* escape_for(unsigned char c) {
  // Bytes from 128 up take the default, so UTF-8 sequences pass through unchanged.
  switch (c) {
    case 8:
      return "\\b";
    case 9:
      return "\\t";
    case 10:
      return "\\n";
    case 12:
      return "\\f";
    case 13:
      return "\\r";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

}  // namespace

void write_escaped(std::FILE* out, std::string_view text) {
  // The line break is held back until another character follows. The text a, LF, LF, b gives a\n\n
  // on one line and a tab and b on the next; a text ending in LF gets no break, and the caller
  // ends its line.
  bool break_pending = false;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const char* escape = escape_for(c);
    if (c == '\n') {
      put(out, escape);
      break_pending = true;
      continue;
    }
    if (break_pending) {
      put(out, "\n\t");
      break_pending = false;
    }
    if (escape) {
      put(out, escape);
    } else {
      put_char(out, ch);
    }
  }
}

// With the marker %, the strings ab and cd give %2%ab%cd%, and no strings with the word xy give
// %0%xy%. The word is used in that zero form only.
void write_result_field(std::FILE* out, std::string_view field,
                        const std::vector<std::string>& strings, std::string_view word,
                        std::string_view marker) {
  put(out, field);
  if (strings.size() == 1) {
    put(out, strings.front());
  } else if (strings.empty()) {
    put(out, marker);
    put_char(out, '0');
    put(out, marker);
    put(out, word);
    put(out, marker);
  } else {
    put(out, marker);
    put_number(out, static_cast<long long>(strings.size()));
    put(out, marker);
    for (const std::string& s : strings) {
      put(out, s);
      put(out, marker);
    }
  }
  put_char(out, '\n');
}

// The \a field is written even for a record without a word, since the reader expects every record
// to begin with it. The order of the fields below must stay that of FIELD_ORDER in the reader,
// which refuses any other.
void write_record(const WordRecord& record, std::FILE* out, bool write_word_field,
                  std::string_view ambiguity_marker) {
  write_result_field(out, "\\a ", record.analyses, record.word, ambiguity_marker);
  if (!record.decompositions.empty())
    write_result_field(out, "\\d ", record.decompositions, record.word, ambiguity_marker);
  if (write_word_field && record.has_word()) {
    put(out, "\\w ");
    put(out, record.word);
    put_char(out, '\n');
  }
  if (!record.format_text.empty()) {
    put(out, "\\f ");
    write_escaped(out, record.format_text);
    put_char(out, '\n');
  }
  // Zero means no code and is shown by leaving the field out; the reader refuses a \c field
  // holding 0.
  if (record.capitalisation != 0) {
    put(out, "\\c ");
    put_number(out, record.capitalisation);
    put_char(out, '\n');
  }
  // A single space is left out like an empty text, so a record without \n may stand for either.
  if (!record.trailing_text.empty() && record.trailing_text != " ") {
    put(out, "\\n ");
    write_escaped(out, record.trailing_text);
    put_char(out, '\n');
  }
  put_char(out, '\n');
}

void dtbout(const WordRecord& record, OutputFile& output, bool write_word_field,
            std::string_view ambiguity_marker, std::FILE* messages) {
  write_record(record, output.stream(), write_word_field, ambiguity_marker);
  // One check after the whole record covers all its fields, because a stream's error indicator
  // stays set once a write has failed.
  check_output_error(output, "DTBOUT", messages);
}

}  // namespace varno
