/*
 * Writes a notice as its area's prefix and then its format, walked character by character, each
 * conversion but %% replaced by the next argument. write_notice relies on the check NoticeFormat
 * made while compiling, so it steps past a percent sign and indexes the arguments without bounds
 * tests. It does not test the stream for null either: its callers in the header do.
 */
#include "common/notices.h"

namespace varno {

std::string_view notice_prefix(NoticeArea area) {
  switch (area) {
    case NoticeArea::LoadControl:
      return "\nLOAD CONTROL: ";
    case NoticeArea::SetupText:
      return "\nSETUP TEXT: ";
    case NoticeArea::Warning:
      return "\nWarning: ";
    case NoticeArea::StringClass:
      return "\nSTRING CLASS: ";
    case NoticeArea::Change:
      return "\nCHANGE: ";
    case NoticeArea::ChangeEnvironment:
      return "\nCHANGE ENVIRONMENT: ";
  }
  return {};
}

namespace {

// fwrite may not be given the null pointer of an empty view.
void write_bytes(std::FILE* out, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
}

}  // namespace

namespace detail {

void write_notice(std::FILE* out, std::string_view prefix, std::string_view format,
                  std::span<const NoticeArgument> arguments) {
  write_bytes(out, prefix);
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      std::fputc(format[i], out);
      continue;
    }
    const char c = format[++i];  // the format was checked: a conversion follows
    if (c == '%') {
      std::fputc('%', out);
      continue;
    }
    const NoticeArgument& argument = arguments[next++];
    switch (c) {
      case 's':
        // Without a zero byte, find gives npos and substr keeps the whole text.
        write_bytes(out, argument.text.substr(0, argument.text.find('\0')));
        break;
      case 'c':
        std::fputc(static_cast<int>(argument.number), out);
        break;
      case 'd':
        std::fprintf(out, "%lld", argument.number);
        break;
      default:  // %zu
        std::fprintf(out, "%llu", static_cast<unsigned long long>(argument.number));
        // i is on the z: this skips the u, and the loop's own step moves on.
        ++i;
        break;
    }
  }
}

}  // namespace detail

void continue_notice_bytes(std::FILE* out, std::string_view bytes) {
  if (out) write_bytes(out, bytes);
}

}  // namespace varno
