// Completion of file names with a default name and a default extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// No name: the default name unchanged (or none without one). Otherwise the
// name as given when its base name (the part after the last '/' or '\')
// holds the extension's first character (the dot), else the name followed by
// the extension.
std::optional<std::string> make_file_name(const std::optional<std::string>& name,
                                          const std::optional<std::string>& default_name,
                                          std::string_view default_extension);

}  // namespace varno
