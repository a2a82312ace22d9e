/*
 * Turns encoding names and characters into the forms a run uses, and recognizes 8-bit load errors
 * that stem from UTF-8 text. For the latter, args_about_utf8 walks the message format beside its
 * arguments and applies is_multibyte_utf8 to a string argument or to the whole line.
 */
#include "common/encoding.h"

#include "common/utf8.h"

namespace varno {

std::optional<Encoding> encoding_named(std::string_view name) {
  if (name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8") {
    return Encoding::UTF8;
  }
  return std::nullopt;
}

std::string character_text(char32_t character, Encoding encoding) {
  std::string text;
  if (encoding == Encoding::UTF8) {
    append_char(text, character);
  } else {
    // The cast keeps one byte, so a character of 256 or more would lose its upper bits.
    text.push_back(static_cast<char>(character));
  }
  return text;
}

bool is_multibyte_utf8(std::string_view token) {
  return !is_ascii(token) && first_invalid(token) == std::string_view::npos;
}

void write_utf8_hint(std::FILE* err, const std::string& file_name) {
  std::fprintf(err,
               "VARNO: %s looks like UTF-8; \\encoding UTF-8 in the control file reads it so\n",
               file_name.c_str());
}

namespace encoding_detail {

bool args_about_utf8(const char* format, std::string_view line, const MessageArg* args,
                     std::size_t count) {
  // Index of the next unused argument: each conversion takes one, while "%%" takes none.
  std::size_t next = 0;
  for (const char* p = format; *p != '\0' && next < count; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    // Flags and widths such as %03d come before the conversion letter.
    while (*p != '\0' && (*p == '-' || *p == '0' || (*p >= '1' && *p <= '9'))) ++p;
    // Leaving here on a format that ends inside a conversion keeps the loop's ++p from stepping
    // past the terminator.
    if (*p == '\0') break;
    const MessageArg& arg = args[next++];
    if (*p == 's' && arg.is_text && arg.text && is_multibyte_utf8(arg.text)) return true;
    // The mask undoes sign extension: a byte passed as -61 becomes 195. One such byte is not valid
    // UTF-8 alone, so the line is tested.
    if (*p == 'c' && !arg.is_text && (arg.number & 0xFF) >= 0x80 && is_multibyte_utf8(line))
      return true;
  }
  return false;
}

}  // namespace encoding_detail

}  // namespace varno
