/*
 * Turns findings into lines of text, and symbols into a quoted character or, when they would not
 * show, a hexadecimal code.
 */
#include "check/finding.h"

namespace varno {

void write_findings(std::FILE* out, const Findings& findings, const char* severity) {
  for (const Finding& f : findings) {
    std::fprintf(out, "%s:%d: %s: %s\n", f.file.c_str(), f.line, severity, f.text.c_str());
  }
}

std::string quoted_symbol(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // A space (32) gets its code, 0x20; bytes from 128 up are quoted as they are.
  if (byte > 32 && byte != 127) return std::string("'") + c + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", byte);
  return code;
}

std::string quoted_symbol(Symbol c, Encoding encoding) {
  if (encoding == Encoding::BYTES) return quoted_symbol(static_cast<char>(c));
  if (c > 32 && c != 127 && !(c >= 0x80 && c < 0xA0)) {
    std::string text = "'";
    append_symbol(text, c, encoding);
    return text + "'";
  }
  char code[16];
  // A tab gives 0x09, and the control character 0x85 gives U+0085.
  std::snprintf(code, sizeof code, c < 0x80 ? "0x%02x" : "U+%04X", static_cast<unsigned>(c));
  return code;
}

}  // namespace varno
