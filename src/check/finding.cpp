#include "check/finding.h"

namespace varno {

void write_findings(std::FILE* out, const Findings& findings, const char* severity) {
  for (const Finding& f : findings) {
    std::fprintf(out, "%s:%d: %s: %s\n", f.file.c_str(), f.line, severity, f.text.c_str());
  }
}

std::string quoted_symbol(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte > 32 && byte != 127) return std::string("'") + c + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", byte);
  return code;
}

}  // namespace varno
