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
#include "common/encoding.h"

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

// A literal holds at most this many characters (code points, in UTF-8); the
// rest is passed over.
inline constexpr std::size_t MAX_ENV_STRING = 50;

// Parses an environment text beginning with "/" or "+/". Class names are
// resolved in `classes` now, so the items point into it: the list must
// outlive the constraints. Errors and warnings go to `out` led by
// "\nCHANGE ENVIRONMENT: "; an error stops the parse, echoes `text` with a
// mark at the place it was found, and the constraints read before it are
// returned. An empty result after a non-blank text means none was valid.
// In UTF-8 a literal, an escaped character and the cut count code points.
EnvironmentList parse_environments(std::string_view text, const StringClassList& classes,
                                   std::FILE* out, Encoding encoding = Encoding::BYTES);

// Decides a change's constraints at every focus of one pass over a text, in
// time linear in the length of the text and of the output times the size
// of the constraints. It remembers, for each side of each constraint and
// each context length, whether the items from each one outward match, so
// that no focus tests again what an earlier one settled. Keep one per
// caller (it reuses its tables from pass to pass) and never share it
// between passes that run at the same time.
class EnvironmentMatcher {
 public:
  // Starts a pass over `text`, the text the change reads. `environments`
  // and `text` must stay as they are until the pass ends. In UTF-8 a
  // negated item and an ellipsis take whole code points, and every focus
  // must stand between characters.
  void start(const EnvironmentList& environments, std::string_view text,
             Encoding encoding = Encoding::BYTES);

  // True when the list is empty or one constraint is satisfied with
  // `written` before the focus and the text from `rest` on after it. Within
  // one pass each call's `written` must begin with the previous call's
  // `written`: the left context is the pass's output, which only grows.
  bool matches(std::string_view written, std::size_t rest);

 private:
  // For one side: whether the items from k outward match the context of
  // length e, a cell per (k, e), each filled the first time it is asked for
  // (or, on a side too simple to need it, computed afresh at every test).
  class SideTable {
   public:
    void start(const std::vector<EnvironmentItem>& items);
    // `whole` is the longest context so far; the one of length e is its
    // near-end part, which Context picks.
    template <class Context>
    bool matches(std::string_view whole, std::size_t e);

   private:
    template <class Context>
    bool value(const EnvironmentItem* item, std::string_view whole, std::size_t e);
    template <class Context>
    bool cell(const EnvironmentItem* item, std::string_view whole, std::size_t e);

    const EnvironmentItem* first_ = nullptr;
    const EnvironmentItem* end_ = nullptr;
    std::size_t count_ = 0;
    std::vector<std::uint8_t> cells_;  // column e holds count_ cells; never shrinks
    std::size_t columns_ = 0;          // columns with room in cells_
    std::size_t filled_ = 0;           // columns filled whole (long sides only)
    bool kept_ = false;                // cells are kept, not asked again
  };
  struct Tables {
    SideTable left;
    SideTable right;
  };
  template <class Left, class Right>
  bool matches_in(std::string_view written, std::size_t rest);

  const EnvironmentList* environments_ = nullptr;
  std::string_view text_;
  bool utf8_ = false;
  std::vector<Tables> tables_;  // never shrinks, so the columns keep their room
};

// True when `environments` is empty or one of them is satisfied with `left`
// standing before the focus and `right` after it. A single test: a pass
// over a text uses an EnvironmentMatcher.
bool environments_match(std::string_view left, std::string_view right,
                        const EnvironmentList& environments, Encoding encoding = Encoding::BYTES);

}  // namespace varno
