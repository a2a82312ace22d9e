// Fuzzes string classes, environments and changes together with their
// application. The input is a list of lines, each led by one letter:
//   S<class definition>   a \scl field, e.g. "SV a e i o u"
//   C<change definition>  a \ch field, e.g. "C'n' 'm' / [V] _ [V]"
//   E<environment>        matched against the text of the next W line
//   W<text>               every change so far applied to the text
//   U                     the lines after it are read as UTF-8, the changes
//                         made before it are dropped
// The result of applying changes must stay within the length limit, in the
// characters of each change's encoding.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "changes/change.h"
#include "changes/environment.h"
#include "changes/string_class.h"
#include "common/utf8.h"
#include "fuzz_support.h"

namespace {

// Small, so that runaway growth is reached within a short input.
constexpr std::size_t MAX_LENGTH = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = varno::fuzz::as_text(data, size);
  std::FILE* out = varno::fuzz::sink();
  varno::StringClassList classes;
  varno::ChangeList changes;
  varno::ChangeScratch scratch;
  varno::EnvironmentList environments;
  varno::EnvironmentMatcher matcher;
  varno::Encoding encoding = varno::Encoding::BYTES;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty()) continue;
    const std::string_view text = line.substr(1);
    switch (line.front()) {
      case 'S':
        varno::define_string_class(text, classes, out);
        break;
      case 'C':
        if (std::optional<varno::Change> change =
                varno::parse_change(text, classes, out, encoding)) {
          changes.push_back(std::move(*change));
        }
        break;
      case 'E':
        environments = varno::parse_environments(text, classes, out, encoding);
        break;
      case 'W': {
        // Every split of the text is a focus the environments are tried at,
        // in one pass as a change makes it; a fresh test at the ends must
        // agree with the pass's remembered cells.
        // A UTF-8 run hands changes only valid text (words never hold an
        // invalid byte, and the grammar files are checked), so the two
        // matchers are held to agree on valid text alone.
        const bool comparable = encoding == varno::Encoding::BYTES ||
                                varno::first_invalid(text) == std::string_view::npos;
        matcher.start(environments, text, encoding);
        for (std::size_t at = 0; at <= text.size(); ++at) {
          const bool fits = matcher.matches(text.substr(0, at), at);
          if (comparable && (at == 0 || at == text.size())) {
            VARNO_FUZZ_CHECK(fits == varno::environments_match(text.substr(0, at), text.substr(at),
                                                               environments, encoding));
          }
        }
        std::string word(text);
        varno::apply_changes(word, changes, scratch, out, MAX_LENGTH);
        if (encoding == varno::Encoding::UTF8) {
          VARNO_FUZZ_CHECK(varno::count_chars(word) <=
                           std::max(MAX_LENGTH, varno::count_chars(text)));
        } else {
          VARNO_FUZZ_CHECK(word.size() <= std::max(MAX_LENGTH, text.size()));
        }
        break;
      }
      case 'U':
        encoding = varno::Encoding::UTF8;
        changes.clear();
        break;
      default:
        break;
    }
  }
  return 0;
}
