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
#include "common/utf8.h"

namespace varno {

namespace {

enum class Outcome { Unchanged, Changed, TooLong };

// How a change steps through its text and measures its growth: by bytes in
// an 8-bit run, by code points in a UTF-8 one. Chosen once per change, so
// the loops below test no encoding.
struct ByteSteps {
  static constexpr bool BYTES = true;
  static std::size_t char_length(std::string_view, std::size_t) { return 1; }
  static std::size_t count(std::string_view text) { return text.size(); }
};

struct Utf8Steps {
  static constexpr bool BYTES = false;
  static std::size_t char_length(std::string_view text, std::size_t pos) {
    return decode_char(text, pos).length;
  }
  static std::size_t count(std::string_view text) { return count_chars(text); }
};

// Writes `in` with every accepted occurrence of the match replaced. An
// occurrence whose environments fail passes on only its first character, so
// an overlapping occurrence inside it is still found. Stops as soon as the
// output grows beyond `limit` characters.
template <class Steps>
Outcome replace_occurrences(std::string_view in, const Change& change, EnvironmentMatcher& matcher,
                            std::string& out, std::size_t limit) {
  const std::size_t m = change.match.size();
  const std::size_t replacement_length = Steps::count(change.replacement);
  std::size_t length = 0;  // of `out`, in characters
  std::size_t pos = 0;
  bool replaced = false;
  for (;;) {
    const std::size_t hit = in.find(change.match, pos);
    if (hit == std::string_view::npos) break;
    const std::string_view before = in.substr(pos, hit - pos);
    out.append(before);
    length += Steps::count(before);
    if (matcher.matches(out, hit + m)) {
      out += change.replacement;
      length += replacement_length;
      if (length > limit) return Outcome::TooLong;
      pos = hit + m;
      replaced = true;
    } else {
      const std::size_t n = Steps::char_length(in, hit);
      out.append(in.substr(hit, n));
      ++length;
      pos = hit + n;
    }
  }
  if (!replaced) return Outcome::Unchanged;
  const std::string_view rest = in.substr(pos);
  out.append(rest);
  length += Steps::count(rest);
  return length <= limit ? Outcome::Changed : Outcome::TooLong;
}

// Writes `in` with the replacement inserted at each of its n + 1 positions
// (between characters) where the environments are satisfied.
template <class Steps>
Outcome insert_everywhere(std::string_view in, const Change& change, EnvironmentMatcher& matcher,
                          std::string& out, std::size_t limit) {
  const std::size_t replacement_length = Steps::count(change.replacement);
  std::size_t length = 0;  // of `out`, in characters
  bool inserted = false;
  for (std::size_t i = 0;;) {
    if (matcher.matches(out, i)) {
      out += change.replacement;
      length += replacement_length;
      if (length > limit) return Outcome::TooLong;
      inserted = true;
    }
    if (i == in.size()) {
      if (!inserted) return Outcome::Unchanged;
      return length <= limit ? Outcome::Changed : Outcome::TooLong;
    }
    if constexpr (Steps::BYTES) {
      out += in[i++];
    } else {
      const std::size_t n = Steps::char_length(in, i);
      out.append(in.substr(i, n));
      i += n;
    }
    ++length;
  }
}

template <class Steps>
Outcome rewrite(std::string_view in, const Change& change, EnvironmentMatcher& matcher,
                std::string& out, std::size_t max_length) {
  // The limit only stops growth: a long string may still be shortened.
  const std::size_t limit = std::max(max_length, Steps::count(in));
  return change.match.empty() ? insert_everywhere<Steps>(in, change, matcher, out, limit)
                              : replace_occurrences<Steps>(in, change, matcher, out, limit);
}

}  // namespace

std::optional<ChangeParts> split_change(std::string_view definition, Encoding encoding) {
  const std::string_view s = skip_white(definition);
  if (s.empty()) return std::nullopt;
  const std::size_t delimiter_length = encoding == Encoding::UTF8 ? decode_char(s, 0).length : 1;
  const std::string_view delimiter = s.substr(0, delimiter_length);
  const std::string_view body = s.substr(delimiter_length);
  const std::size_t match_end = body.find(delimiter);
  if (match_end == std::string_view::npos) return std::nullopt;
  const std::size_t open = body.find(delimiter, match_end + delimiter_length);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = body.find(delimiter, open + delimiter_length);
  if (close == std::string_view::npos) return std::nullopt;

  const std::size_t replacement_start = open + delimiter_length;
  ChangeParts parts{
      body.substr(0, match_end), body.substr(replacement_start, close - replacement_start), {}};
  const std::string_view rest = skip_white(body.substr(close + delimiter_length));
  if (rest.empty()) return parts;
  if (!rest.starts_with("/") && !rest.starts_with("+/")) return std::nullopt;
  parts.environment = rest;
  return parts;
}

std::optional<Change> parse_change(std::string_view text, const StringClassList& classes,
                                   std::FILE* out, Encoding encoding) {
  const std::optional<ChangeParts> parts = split_change(text, encoding);
  if (!parts) {
    report_notice(out, NoticeArea::Change, "Invalid change definition: %s", text);
    return std::nullopt;
  }
  Change change{std::string(parts->match), std::string(parts->replacement), {}, encoding};
  if (!parts->environment.empty()) {
    change.environments = parse_environments(parts->environment, classes, out, encoding);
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
    scratch.matcher_.start(change.environments, current, change.encoding);
    const Outcome outcome =
        change.encoding == Encoding::UTF8
            ? rewrite<Utf8Steps>(current, change, scratch.matcher_, output, max_length)
            : rewrite<ByteSteps>(current, change, scratch.matcher_, output, max_length);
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
