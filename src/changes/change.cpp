// Change definitions and their application.
//
// apply_changes runs on every word and on every analysis, so it keeps its
// buffers in a ChangeScratch and skips a change whose match does not occur
// without copying anything. Each change reads the previous result and writes
// into the other of two scratch buffers; only a changed result is copied
// back into the caller's string.
#include "changes/change.h"

#include <algorithm>

#include "common/notices.h"
#include "common/text_scan.h"

namespace varno {

namespace {

enum class Outcome { Unchanged, Changed, TooLong };

// Writes `in` with every accepted occurrence of the match replaced. An
// occurrence whose environments fail passes on only its first character, so
// an overlapping occurrence inside it is still found. Stops as soon as the
// output grows beyond `limit`.
Outcome replace_occurrences(std::string_view in, const Change& change, EnvironmentMatcher& matcher,
                            std::string& out, std::size_t limit) {
  const std::size_t m = change.match.size();
  std::size_t pos = 0;
  bool replaced = false;
  for (;;) {
    const std::size_t hit = in.find(change.match, pos);
    if (hit == std::string_view::npos) break;
    out.append(in.substr(pos, hit - pos));
    if (matcher.matches(out, hit + m)) {
      out += change.replacement;
      if (out.size() > limit) return Outcome::TooLong;
      pos = hit + m;
      replaced = true;
    } else {
      out += in[hit];
      pos = hit + 1;
    }
  }
  if (!replaced) return Outcome::Unchanged;
  out.append(in.substr(pos));
  return out.size() <= limit ? Outcome::Changed : Outcome::TooLong;
}

// Writes `in` with the replacement inserted at each of its n + 1 positions
// where the environments are satisfied.
Outcome insert_everywhere(std::string_view in, const Change& change, EnvironmentMatcher& matcher,
                          std::string& out, std::size_t limit) {
  bool inserted = false;
  for (std::size_t i = 0;; ++i) {
    if (matcher.matches(out, i)) {
      out += change.replacement;
      if (out.size() > limit) return Outcome::TooLong;
      inserted = true;
    }
    if (i == in.size()) {
      if (!inserted) return Outcome::Unchanged;
      return out.size() <= limit ? Outcome::Changed : Outcome::TooLong;
    }
    out += in[i];
  }
}

}  // namespace

std::optional<ChangeParts> split_change(std::string_view definition) {
  const std::string_view s = skip_white(definition);
  if (s.empty()) return std::nullopt;
  const char delimiter = s.front();
  const std::string_view body = s.substr(1);
  const std::size_t match_end = body.find(delimiter);
  if (match_end == std::string_view::npos) return std::nullopt;
  const std::size_t open = body.find(delimiter, match_end + 1);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = body.find(delimiter, open + 1);
  if (close == std::string_view::npos) return std::nullopt;

  ChangeParts parts{body.substr(0, match_end), body.substr(open + 1, close - open - 1), {}};
  const std::string_view rest = skip_white(body.substr(close + 1));
  if (rest.empty()) return parts;
  if (!rest.starts_with("/") && !rest.starts_with("+/")) return std::nullopt;
  parts.environment = rest;
  return parts;
}

std::optional<Change> parse_change(std::string_view text, const StringClassList& classes,
                                   std::FILE* out) {
  const std::optional<ChangeParts> parts = split_change(text);
  if (!parts) {
    report_notice(out, NoticeArea::Change, "Invalid change definition: %s", text);
    return std::nullopt;
  }
  Change change{std::string(parts->match), std::string(parts->replacement), {}};
  if (!parts->environment.empty()) {
    change.environments = parse_environments(parts->environment, classes, out);
    if (change.environments.empty()) {
      report_notice(out, NoticeArea::Change, "Invalid environment in change: %s", text);
      return std::nullopt;
    }
  }
  return change;
}

void apply_changes(std::string& text, const ChangeList& changes, ChangeScratch& scratch,
                   std::FILE* out, std::size_t max_length) {
  std::string_view current = text;
  int next = 0;  // the scratch buffer the next change writes into; never `current`'s
  bool changed = false;
  for (const Change& change : changes) {
    if (!change.match.empty() && current.find(change.match) == std::string_view::npos) continue;
    std::string& output = scratch.buffers_[next];
    output.clear();
    // The limit only stops growth: a long string may still be shortened.
    const std::size_t limit = std::max(max_length, current.size());
    scratch.matcher_.start(change.environments, current);
    const Outcome outcome =
        change.match.empty()
            ? insert_everywhere(current, change, scratch.matcher_, output, limit)
            : replace_occurrences(current, change, scratch.matcher_, output, limit);
    if (outcome == Outcome::Unchanged) continue;
    if (outcome == Outcome::TooLong) {
      report_notice(out, NoticeArea::Change,
                    "Change of \"%s\" to \"%s\" not applied: the result would be longer "
                    "than %zu characters",
                    change.match.c_str(), change.replacement.c_str(), max_length);
      continue;
    }
    current = output;
    next ^= 1;
    changed = true;
  }
  if (changed) text.assign(current);
}

}  // namespace varno
