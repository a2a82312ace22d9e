// Changes: rewriting rules that replace every occurrence of one string by
// another, optionally only where an environment constraint is satisfied.
//
// A definition reads: a delimiter (any character), the match, the delimiter,
// the delimiter again, the replacement, the delimiter, and optionally an
// environment beginning with "/" or "+/":   'an' 'AN' / _ a
// Three lists exist, each applied in the order of its fields: the text
// changes on every word before recognition, and the analysis and
// decomposition changes on every result after it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/environment.h"
#include "changes/string_class.h"
#include "common/encoding.h"

namespace varno {

// Environment items point into the StringClassList the change was parsed
// with; that list must outlive the change.
struct Change {
  std::string match;             // empty: the replacement is inserted
  std::string replacement;       // empty: the match is deleted
  EnvironmentList environments;  // empty: everywhere
  // In UTF-8 the change steps, inserts and counts its growth in characters.
  Encoding encoding = Encoding::BYTES;
};

using ChangeList = std::vector<Change>;

// The parts of a definition, viewing the text given to split_change.
struct ChangeParts {
  std::string_view match;
  std::string_view replacement;
  std::string_view environment;  // from its "/" or "+/" to the end; empty when none
};

// Cuts a definition into its parts; nothing when it is malformed (no
// delimiter, a missing delimiter, or extra text after the replacement). In
// UTF-8 the delimiter is one whole character.
std::optional<ChangeParts> split_change(std::string_view definition,
                                        Encoding encoding = Encoding::BYTES);

// Parses one `\ch`, `\ach` or `\dch` field. Definitions of any length are
// taken whole. A malformed definition or an environment without any valid
// constraint is reported to `out` ("\nCHANGE: ..." with the field text) and
// gives nothing. The change is read and later applied in `encoding`.
std::optional<Change> parse_change(std::string_view text, const StringClassList& classes,
                                   std::FILE* out, Encoding encoding = Encoding::BYTES);

// A result longer than this is taken as runaway growth: the change that
// would make it is not applied.
inline constexpr std::size_t MAX_CHANGE_RESULT = 65535;

// Buffers and tables that apply_changes reuses from call to call, so that
// in the steady state it allocates nothing but growth of the caller's
// string. Keep one per caller (the word reader, the word loop); never share one between
// calls that run at the same time.
class ChangeScratch {
 private:
  friend void apply_changes(std::string&, const ChangeList&, ChangeScratch&, std::FILE*,
                            std::size_t);
  std::string buffers_[2];
  EnvironmentMatcher matcher_;
};

// Applies `changes` in order to `text`. Each change reads the result of the
// one before it; for its environment tests the left context is its own
// output so far and the right context the unread rest. A change whose
// result would grow beyond `max_length` characters (code points, for a
// UTF-8 change) is not applied (the text stays as the changes before it
// left it), a notice goes to `out` (when not null) and the later changes go
// on. Only growth is limited: a
// longer text may still be shortened, and below the limit a result may
// outgrow its input freely (an analysis may more than double).
void apply_changes(std::string& text, const ChangeList& changes, ChangeScratch& scratch,
                   std::FILE* out, std::size_t max_length = MAX_CHANGE_RESULT);

}  // namespace varno
