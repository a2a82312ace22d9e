// Loading a rules file written inline, with its messages in a compact form.
#pragma once

#include <string>

#include "rules/rule_set.h"

namespace varno::testing {

struct LoadResult {
  bool loaded = false;
  // The messages, one per line: "E201@3 Unexpected end ..." for an error on
  // line 3 of the file, "W227 ANY symbol not defined" for a warning without
  // a place; "@" and "in" forms name the loaded file only.
  std::string messages;
  std::string raw;  // what load_rules wrote, byte for byte
  RuleSet rules;
};

LoadResult load_text(const std::string& text, int comment_char = ';',
                     Encoding encoding = Encoding::BYTES);

// The rule set as one line per part: vocabulary, each rule with its columns
// (headers, kinds, pair count, expansion) and rows, and the feasible pairs.
std::string dump(const RuleSet& rules);

}  // namespace varno::testing
