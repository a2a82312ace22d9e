// What the reading steps of one rules file share: the token reader, the
// file's name for message places, the message stream and the rule set being
// filled.
#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "common/encoding.h"
#include "common/messages.h"
#include "common/token_reader.h"
#include "common/utf8.h"
#include "rules/rule_messages.h"
#include "rules/rule_set.h"

namespace varno {

struct RulesFile {
  TokenReader& reader;
  const std::string& file_name;
  std::FILE* err;
  RuleSet& rules;
  Encoding encoding = Encoding::BYTES;
  mutable bool long_line_reported = false;

  // A message placed on `line` of the file; the arguments are ints and
  // NUL-terminated strings matching the conversions of `def`. Once a line
  // too long or invalid UTF-8 has stopped the reader, what would be said
  // about the end of the file it met gives way to ERROR 244 or 245, said
  // once. An error of an 8-bit load about UTF-8 text is followed by the hint
  // that the file looks like UTF-8.
  template <class... Args>
  void report_at(MessageKind kind, int line, const MessageDef& def, Args... args) const {
    if (reader.stopped()) {
      report_long_line();
      return;
    }
    report_message(err, kind, def, line, file_name.c_str(), args...);
    if (kind == MessageKind::Error && encoding == Encoding::BYTES &&
        (reader.starts_with_bom() ||
         error_is_about_utf8(def.text, reader.physical_line(), args...)))
      write_utf8_hint(err, file_name);
  }
  // ERROR 244 on the line too long, or ERROR 245 on the invalid UTF-8,
  // unless it was reported already.
  void report_long_line() const {
    if (long_line_reported) return;
    long_line_reported = true;
    if (reader.line_too_long()) {
      report_message(err, MessageKind::Error, rule_message(244), reader.line(), file_name.c_str(),
                     static_cast<int>(MAX_LINE_BYTES));
    } else {
      report_message(err, MessageKind::Error, rule_message(245), reader.line(), file_name.c_str(),
                     reader.invalid_utf8_column());
    }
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

// The character of `token` that starts at byte `at`, as the argument of a
// %c conversion: the byte in an 8-bit load, its whole UTF-8 sequence in a
// UTF-8 one (a valid line holds only whole characters).
inline SymbolText char_text(std::string_view token, std::size_t at, Encoding encoding) {
  SymbolText text{};
  const std::size_t length = encoding == Encoding::BYTES ? 1 : decode_char(token, at).length;
  token.copy(text.text, std::min<std::size_t>(length, 4), at);
  return text;
}

}  // namespace varno
