// What varno-check reports: one finding per line, in the form compilers
// use ("FILE:LINE: warning: TEXT"), so that editors jump to the place.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/symbol.h"

namespace varno {

struct Finding {
  std::string file;
  int line = 0;
  std::string text;
};

using Findings = std::vector<Finding>;

// Writes each finding as "FILE:LINE: SEVERITY: TEXT" and a line feed.
void write_findings(std::FILE* out, const Findings& findings, const char* severity);

// `c` as a finding shows a symbol: 'c' for a printable byte, else its code
// in hexadecimal (0x0d).
std::string quoted_symbol(char c);
// The same for a grammar symbol, written as text of `encoding`; a control
// character is its code (0x.. below 256, U+.... above).
std::string quoted_symbol(Symbol c, Encoding encoding);

}  // namespace varno
