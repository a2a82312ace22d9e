#include "common/notices.h"

namespace varno {

std::string_view notice_prefix(NoticeArea area) {
  switch (area) {
    case NoticeArea::LoadControl: return "\nLOAD CONTROL: ";
    case NoticeArea::SetupText: return "\nSETUP TEXT: ";
    case NoticeArea::Warning: return "\nWarning: ";
    case NoticeArea::StringClass: return "\nSTRING CLASS: ";
    case NoticeArea::Change: return "\nCHANGE: ";
    case NoticeArea::ChangeEnvironment: return "\nCHANGE ENVIRONMENT: ";
  }
  return {};
}

namespace detail {

void write_notice(std::FILE* out, std::string_view prefix, std::string_view format,
                  std::span<const NoticeArgument> arguments) {
  std::fwrite(prefix.data(), 1, prefix.size(), out);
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
      case 's': {
        const std::string_view text = argument.text.substr(0, argument.text.find('\0'));
        std::fwrite(text.data(), 1, text.size(), out);
        break;
      }
      case 'c': std::fputc(static_cast<int>(argument.number), out); break;
      case 'd': std::fprintf(out, "%lld", argument.number); break;
      default:  // %zu
        std::fprintf(out, "%llu", static_cast<unsigned long long>(argument.number));
        ++i;
        break;
    }
  }
}

}  // namespace detail

void continue_notice_bytes(std::FILE* out, std::string_view bytes) {
  if (out) std::fwrite(bytes.data(), 1, bytes.size(), out);
}

}  // namespace varno
