// A console that never answers, for tests whose files are all named.
#pragma once

#include <optional>
#include <string>

#include "common/file_opener.h"

namespace varno::testing {

class NoConsole final : public Console {
 public:
  std::optional<std::string> read_answer() override { return std::nullopt; }
  const char* failure() const override { return "no console"; }
};

}  // namespace varno::testing
