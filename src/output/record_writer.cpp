#include "output/record_writer.h"

#include "common/file_opener.h"

namespace varno {

namespace {

void put(std::FILE* out, std::string_view s) { std::fwrite(s.data(), 1, s.size(), out); }

// The escape for a byte, or nullptr when the byte stands for itself.
const char* escape_for(unsigned char c) {
  switch (c) {
    case 8: return "\\b";
    case 9: return "\\t";
    case 10: return "\\n";
    case 12: return "\\f";
    case 13: return "\\r";
    case '\\': return "\\\\";
    default: return nullptr;
  }
}

}  // namespace

void write_escaped(std::FILE* out, std::string_view text) {
  bool break_pending = false;
  std::size_t run_start = 0;
  // Plain bytes are written in runs; only escapes and pending breaks cut them.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape = escape_for(c);
    if (!escape && !break_pending) continue;
    put(out, text.substr(run_start, i - run_start));
    run_start = i + 1;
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
      run_start = i;  // a plain byte starts the next run
    }
  }
  put(out, text.substr(run_start));
}

void write_result_field(std::FILE* out, std::string_view field,
                        const std::vector<std::string>& strings, std::string_view word,
                        char marker) {
  put(out, field);
  if (strings.size() == 1) {
    put(out, strings.front());
  } else if (strings.empty()) {
    std::fprintf(out, "%c0%c", marker, marker);
    put(out, word);
    std::fputc(marker, out);
  } else {
    std::fprintf(out, "%c%zu%c", marker, strings.size(), marker);
    for (const std::string& s : strings) {
      put(out, s);
      std::fputc(marker, out);
    }
  }
  std::fputc('\n', out);
}

void dtbout(const WordRecord& record, std::FILE* out, const std::string& output_name,
            bool write_word_field, char ambiguity_marker, std::FILE* messages) {
  write_result_field(out, "\\a ", record.analyses, record.word, ambiguity_marker);
  if (!record.decompositions.empty())
    write_result_field(out, "\\d ", record.decompositions, record.word, ambiguity_marker);
  if (write_word_field && record.has_word()) {
    put(out, "\\w ");
    put(out, record.word);
    std::fputc('\n', out);
  }
  if (!record.format_text.empty()) {
    put(out, "\\f ");
    write_escaped(out, record.format_text);
    std::fputc('\n', out);
  }
  if (record.capitalisation != 0) std::fprintf(out, "\\c %d\n", record.capitalisation);
  if (!record.trailing_text.empty() && record.trailing_text != " ") {
    put(out, "\\n ");
    write_escaped(out, record.trailing_text);
    std::fputc('\n', out);
  }
  std::fputc('\n', out);
  check_output_error(out, "DTBOUT", output_name, messages);
}

}  // namespace varno
