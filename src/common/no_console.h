// A console that never answers: for programs that must never hold a
// dialogue (the word tools read their words on standard input) and for
// tests whose files are all named.
#pragma once

#include <optional>
#include <string>

#include "common/file_opener.h"

namespace varno {

class NoConsole final : public Console {
 public:
  std::optional<std::string> read_answer() override { return std::nullopt; }
  const char* failure() const override { return "no console"; }
};

}  // namespace varno
