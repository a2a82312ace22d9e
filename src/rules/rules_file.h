// What the reading steps of one rules file share: the token reader, the
// file's name for message places, the message stream and the rule set being
// filled.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "common/messages.h"
#include "rules/rule_set.h"
#include "common/token_reader.h"

namespace varno {

struct RulesFile {
  TokenReader& reader;
  const std::string& file_name;
  std::FILE* err;
  RuleSet& rules;

  // A message placed on `line` of the file; the arguments are ints and
  // NUL-terminated strings matching the conversions of `def`.
  template <class... Args>
  void report_at(MessageKind kind, int line, const MessageDef& def, Args... args) const {
    report_message(err, kind, def, line, file_name.c_str(), args...);
  }
  template <class... Args>
  void error_here(const MessageDef& def, Args... args) const {
    report_at(MessageKind::Error, reader.line(), def, args...);
  }
  template <class... Args>
  void warning_here(const MessageDef& def, Args... args) const {
    report_at(MessageKind::Warning, reader.line(), def, args...);
  }
};

// A byte as the argument of a %c conversion.
inline int as_char_arg(char c) { return static_cast<unsigned char>(c); }

}  // namespace varno
