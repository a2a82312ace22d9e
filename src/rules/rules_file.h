// What the reading steps of one rules file share: the token reader, the
// file's name for message places, the message stream and the rule set being
// filled.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "common/messages.h"
#include "common/token_reader.h"
#include "rules/rule_messages.h"
#include "rules/rule_set.h"

namespace varno {

struct RulesFile {
  TokenReader& reader;
  const std::string& file_name;
  std::FILE* err;
  RuleSet& rules;
  mutable bool long_line_reported = false;

  // A message placed on `line` of the file; the arguments are ints and
  // NUL-terminated strings matching the conversions of `def`. Once a line
  // too long has stopped the reader, what would be said about the end of
  // the file it met gives way to ERROR 244, said once.
  template <class... Args>
  void report_at(MessageKind kind, int line, const MessageDef& def, Args... args) const {
    if (reader.line_too_long()) {
      report_long_line();
      return;
    }
    report_message(err, kind, def, line, file_name.c_str(), args...);
  }
  // ERROR 244 on the line too long, unless it was reported already.
  void report_long_line() const {
    if (long_line_reported) return;
    long_line_reported = true;
    report_message(err, MessageKind::Error, rule_message(244), reader.line(), file_name.c_str(),
                   static_cast<int>(MAX_LINE_BYTES));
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
