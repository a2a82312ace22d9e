// Environment constraints: where a change may apply, written after its
// replacement, e.g. "/ a _ [V]" (after an a, before a member of the class V).
//
// Each constraint has a left side (what must stand before the focus, the
// place of the match) and a right side (what must stand after it), both
// kept nearest to the focus first. A list of constraints is satisfied when
// any one of them is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "changes/string_class.h"

namespace varno {

inline constexpr std::uint8_t ITEM_NOT = 1;
inline constexpr std::uint8_t ITEM_CLASS = 2;
inline constexpr std::uint8_t ITEM_ELLIPSIS = 4;
inline constexpr std::uint8_t ITEM_OPTIONAL = 8;

// A literal string, a class (ITEM_CLASS) or the word boundary #.
struct EnvironmentItem {
  std::uint8_t flags = 0;
  bool boundary = false;
  std::string text;                           // the literal, never empty
  const StringClass* string_class = nullptr;  // not owned; set with ITEM_CLASS
};

struct Environment {
  bool negated = false;                // written with ~_ : satisfied where it does not fit
  std::vector<EnvironmentItem> left;   // nearest to the focus first
  std::vector<EnvironmentItem> right;  // nearest to the focus first
};

// Empty means "everywhere".
using EnvironmentList = std::vector<Environment>;

// A literal holds at most this many characters; the rest is passed over.
inline constexpr std::size_t MAX_ENV_STRING = 50;

// Parses an environment text beginning with "/" or "+/". Class names are
// resolved in `classes` now, so the items point into it: the list must
// outlive the constraints. Errors and warnings go to `out` led by
// "\nCHANGE ENVIRONMENT: "; an error stops the parse, echoes `text` with a
// mark at the place it was found, and the constraints read before it are
// returned. An empty result after a non-blank text means none was valid.
EnvironmentList parse_environments(std::string_view text, const StringClassList& classes,
                                   std::FILE* out);

// True when `environments` is empty or one of them is satisfied with `left`
// standing before the focus and `right` after it. Allocates nothing.
bool environments_match(std::string_view left, std::string_view right,
                        const EnvironmentList& environments);

}  // namespace varno
