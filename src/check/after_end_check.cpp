#include "check/after_end_check.h"

#include <optional>
#include <string_view>

namespace varno {

namespace {

// The line of the first token after `end` in `file_name`, if there is one.
// A line the reader cannot take (one too long, or not UTF-8 in a UTF-8
// run) ends the look there.
std::optional<int> token_after(FileSystem& files, const std::string& file_name, LinePlace end,
                               int comment_char, Encoding encoding) {
  if (end.line == 0) return std::nullopt;
  const FilePtr file = open_grammar_file(files, file_name);
  if (!file) return std::nullopt;
  TokenReader reader(file.get(), comment_char, encoding);
  if (!reader.resume_at(end) || !reader.next_token()) return std::nullopt;
  return reader.line();
}

}  // namespace

Findings check_text_after_end(FileSystem& files, const Language& language,
                              const std::string& rules_file, int comment_char) {
  Findings findings;
  const Encoding encoding = language.rules.encoding;
  const auto look = [&](const std::string& file_name, LinePlace end) {
    if (const std::optional<int> line =
            token_after(files, file_name, end, comment_char, encoding)) {
      findings.push_back({file_name, *line, "text after END is never read"});
    }
  };
  look(rules_file, language.rules.end);
  const Lexicon& lexicon = language.lexicon;
  for (std::size_t f = 0; f < lexicon.files.size() && f < lexicon.file_ends.size(); ++f) {
    look(lexicon.files[f], lexicon.file_ends[f]);
  }
  return findings;
}

}  // namespace varno
