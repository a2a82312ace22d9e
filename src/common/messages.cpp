/*
 * Writes a numbered message as heading, optional place and formatted text, and ends the program
 * when memory runs out. The variadic functions gather their arguments for vfprintf; the header's
 * templates call them, first passing the format through text_conversions when an argument is a
 * SymbolText. die_out_of_memory passes no arguments, so it takes the path that builds no string.
 */
#include "common/messages.h"

#include <cstdarg>
#include <cstdlib>
#include <new>

#include "common/output_file.h"

namespace varno {

namespace {

void vreport_message(std::FILE* out, MessageKind kind, const MessageDef& def,
                     std::optional<int> line, const char* file, std::va_list args) {
  const bool is_error = kind == MessageKind::Error;
  std::fprintf(out, is_error ? "\nERROR %03d" : "\nWARNING %03d", static_cast<int>(def.number));
  if (line) {
    std::fprintf(out, " on line %d", *line);
    if (file) std::fprintf(out, " of %s", file);
  } else if (file) {
    std::fprintf(out, " in %s", file);
  }
  std::fputs(":\n    ", out);
  std::vfprintf(out, def.text, args);
  std::fputs(is_error ? "\n\n" : "\n", out);
}

// operator new calls its handler again whenever the handler returns; this one never does.
void on_new_failure() { die_out_of_memory(); }

}  // namespace

namespace detail {

void report_message_with(std::FILE* out, MessageKind kind, const MessageDef& def,
                         std::optional<int> line, const char* file, ...) {
  std::va_list args;
  va_start(args, file);
  vreport_message(out, kind, def, line, file, args);
  va_end(args);
}

void write_message_text_with(std::FILE* out, const char* text, ...) {
  std::va_list args;
  va_start(args, text);
  std::vfprintf(out, text, args);
  va_end(args);
}

// Each conversion except %% uses up one flag, changed or not, so flags and arguments stay in step:
// "%d %c" with {false, true} becomes "%d %s".
std::string text_conversions(const char* format, const bool* as_text, std::size_t count) {
  std::string text(format);
  std::size_t next = 0;
  for (std::size_t at = 0; at < text.size() && next < count; ++at) {
    if (text[at] != '%') continue;
    ++at;
    if (at < text.size() && text[at] == '%') continue;
    while (at < text.size() && (text[at] == '-' || (text[at] >= '0' && text[at] <= '9'))) ++at;
    if (at == text.size()) break;
    if (as_text[next++] && text[at] == 'c') text[at] = 's';
  }
  return text;
}

}  // namespace detail

void die_out_of_memory() {
  // Nothing here may allocate: the message text and format are static.
  report_message(stderr, MessageKind::Error, common_message(900), std::nullopt, nullptr);
  std::fflush(nullptr);
  // A cut database never takes the place of an old one.
  remove_unfinished_output();
  // _Exit runs no destructors or exit handlers and need not flush, hence the explicit flush above.
  std::_Exit(2);
}

void install_out_of_memory_handler() { std::set_new_handler(on_new_failure); }

}  // namespace varno
