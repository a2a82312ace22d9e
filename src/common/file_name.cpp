/*
 * Completes a file name, looking for the extension's first character in the base name only.
 */
#include "common/file_name.h"

namespace varno {

std::optional<std::string> make_file_name(const std::optional<std::string>& name,
                                          const std::optional<std::string>& default_name,
                                          std::string_view default_extension) {
  if (!name) return default_name;
  const std::size_t slash = name->find_last_of("/\\");
  const std::string_view base = slash == std::string::npos
                                    ? std::string_view(*name)
                                    : std::string_view(*name).substr(slash + 1);
  // Dots in folders do not count: with ".txt", "a.b/words" becomes "a.b/words.txt", while
  // "words.lex" stays. The empty test guards front().
  if (!default_extension.empty() && base.find(default_extension.front()) != std::string_view::npos)
    return name;
  return *name + std::string(default_extension);
}

}  // namespace varno
