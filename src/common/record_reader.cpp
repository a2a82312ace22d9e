#include "common/record_reader.h"

#include "common/text_scan.h"
#include "common/utf8.h"

namespace varno {

namespace {

// A marker longer than this drops its field.
constexpr std::size_t MAX_MARKER_LENGTH = 78;

}  // namespace

std::vector<RecordField> CodedRecord::fields() const {
  std::vector<RecordField> out;
  out.reserve(terminators_.size());
  std::size_t begin = 0;
  for (std::size_t end : terminators_) {
    out.push_back({bytes_[begin], std::string_view(bytes_).substr(begin + 1, end - begin - 1)});
    begin = end + 1;
  }
  return out;
}

void RecordReader::start_file(std::FILE* in, int comment_char, bool pass_over_bom,
                              Encoding encoding) {
  in_ = in;
  comment_char_ = comment_char;
  comment_rest_.clear();
  // A UTF-8 comment character from 128 up is a sequence of bytes: its first
  // byte starts the test, and the rest must follow.
  if (encoding == Encoding::UTF8 && comment_char >= 0x80) {
    std::string bytes;
    if (append_char(bytes, static_cast<char32_t>(comment_char))) {
      comment_char_ = static_cast<unsigned char>(bytes[0]);
      comment_rest_ = bytes.substr(1);
    } else {
      comment_char_ = -1;
    }
  }
  pass_over_bom_ = pass_over_bom;
  at_end_ = false;
  long_line_ = 0;
  invalid_utf8_line_ = 0;
  pending_.clear();
  raw_line_.clear();
  record_.bytes_.clear();
  record_.terminators_.clear();
}

// Ends the field whose text (everything after its backslash) starts at
// `field_start` and runs to the end of the buffer: codes it and adds its
// terminator, or takes it back. Returns whether it was kept.
bool RecordReader::end_field(std::size_t field_start, const CodeTable& table) {
  std::string& buf = record_.bytes_;
  std::size_t marker_end = field_start;
  while (marker_end < buf.size() && !is_white(buf[marker_end])) ++marker_end;
  const std::size_t marker_length = marker_end - field_start;
  std::optional<char> code;
  if (marker_length > 0 && marker_length <= MAX_MARKER_LENGTH && marker_end < buf.size()) {
    code = table.code_for(std::string_view(buf).substr(field_start, marker_length));
  }
  if (!code) {
    buf.resize(field_start);
    return false;
  }
  buf[field_start] = *code;
  for (std::size_t i = field_start + 1; i < marker_end; ++i) buf[i] = ' ';
  record_.terminators_.push_back(buf.size());
  buf.push_back('\0');
  return true;
}

const CodedRecord* RecordReader::read_record(const CodeTable& table) {
  if (at_end_) return nullptr;
  std::string& buf = record_.bytes_;
  buf.clear();
  record_.terminators_.clear();
  std::size_t field_start = 0;
  char last = '\n';  // so that a backslash at the very start begins a field
  int line = 1;
  std::size_t line_bytes = 0;
  // Counts a byte of the current line; false when that makes it too long.
  const auto count = [&](int c) {
    if (c == '\n') {
      ++line;
      line_bytes = 0;
      return true;
    }
    return c == EOF || ++line_bytes <= MAX_LINE_BYTES;
  };
  const auto too_long = [&] {
    long_line_ = line;
    at_end_ = true;
    buf = std::string();
    record_.terminators_.clear();
    return nullptr;
  };
  int raw_line_number = 1;
  // Every byte comes through here, so that each physical line, comments
  // included, is checked for valid UTF-8 as it ends.
  const auto get = [&]() -> int {
    int c;
    if (!pending_.empty()) {
      c = static_cast<unsigned char>(pending_.front());
      pending_.erase(0, 1);
    } else {
      c = in_ ? std::getc(in_) : EOF;
    }
    if (c != EOF && c != '\n') {
      raw_line_.push_back(static_cast<char>(c));
      return c;
    }
    if (invalid_utf8_line_ == 0 && first_invalid(raw_line_) != std::string::npos)
      invalid_utf8_line_ = raw_line_number;
    raw_line_.clear();
    ++raw_line_number;
    return c;
  };
  const auto unget = [&](int c) {
    raw_line_.pop_back();
    pending_.insert(pending_.begin(), static_cast<char>(c));
  };
  if (pass_over_bom_ && in_) {
    for (std::size_t i = 0; i < UTF8_BOM.size(); ++i) {
      const int c = std::getc(in_);
      if (c == EOF) break;
      pending_.push_back(static_cast<char>(c));
      if (pending_[i] != UTF8_BOM[i]) break;
    }
    if (pending_ == UTF8_BOM) pending_.clear();
  }
  for (;;) {
    int c = get();
    if (!count(c)) return too_long();
    if (c == EOF || (c == '\\' && last == '\n')) {
      end_field(field_start, table);
      field_start = buf.size();
      if (c == EOF) break;
      continue;
    }
    if (c == comment_char_ && comment_follows()) {
      for (std::size_t i = 0; i < comment_rest_.size(); ++i) count(get());
      do {
        c = get();
        if (!count(c)) return too_long();
      } while (c != EOF && c != '\n');
      if (c == EOF) {
        end_field(field_start, table);
        break;
      }
    } else if (c == '\r') {
      const int next = get();
      if (next == '\n') {
        c = '\n';
        count(c);
      } else if (next != EOF) {
        unget(next);
      }
    }
    buf.push_back(static_cast<char>(c));
    last = static_cast<char>(c);
  }
  buf.push_back(END_OF_RECORD);
  at_end_ = true;
  return &record_;
}

bool RecordReader::comment_follows() {
  // The bytes looked at wait in pending_ and are read again through the
  // reader's own path, which counts and checks them.
  for (std::size_t i = 0; i < comment_rest_.size(); ++i) {
    if (i == pending_.size()) {
      const int c = in_ ? std::getc(in_) : EOF;
      if (c == EOF) return false;
      pending_.push_back(static_cast<char>(c));
    }
    if (pending_[i] != comment_rest_[i]) return false;
  }
  return true;
}

void report_long_line(int line, const std::string& file_name, std::FILE* err) {
  std::fprintf(err, "\nVARNO: Line %d of %s is longer than %d bytes\n", line, file_name.c_str(),
               static_cast<int>(MAX_LINE_BYTES));
}

}  // namespace varno
