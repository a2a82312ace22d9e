// The control file: the names of the rules, lexicon and text-input control
// files, string classes, and the analysis and decomposition changes.
#pragma once

#include <cstdio>
#include <string>

#include "changes/string_class.h"
#include "common/file_system.h"
#include "driver/run_settings.h"

namespace varno {

// What load_control_file returns for a file that holds a line longer than
// MAX_LINE_BYTES, after "\nVARNO: Line %d of %s is longer than %d bytes\n".
inline constexpr int CONTROL_LINE_TOO_LONG = -2;
// What it returns after "\nVARNO: Unknown encoding %s in control file %s
// (the one known is UTF-8)\n".
inline constexpr int CONTROL_UNKNOWN_ENCODING = -3;
// What it returns when the file asks for UTF-8 and holds invalid UTF-8
// ("\nVARNO: Invalid UTF-8 on line %d of %s\n"), or the program was built
// without the Unicode library (a message naming the package to install).
inline constexpr int CONTROL_INVALID_UTF8 = -4;
inline constexpr int CONTROL_NO_UNICODE = -5;

// Reads `file_name` as one marked-field record into the control-file group
// of `settings` (a byte-order mark at its start passed over), the run's
// encoding first: the first \encoding field counts wherever it stands. Then
// defines its string classes in `classes` (which are emptied
// first). Notices about repeated or empty file fields and bad classes or
// changes go to `out`. Returns 0 when the file was opened, whatever it held;
// -1 when it could not be opened (a folder or a device cannot);
// CONTROL_LINE_TOO_LONG when a line was too long, or one of the encoding
// failures above, reported on `err`. The file is opened through `files`.
[[nodiscard]] int load_control_file(FileSystem& files, const std::string& file_name,
                                    RunSettings& settings, StringClassList& classes, std::FILE* out,
                                    std::FILE* err);
// The same on the system's own files.
[[nodiscard]] int load_control_file(const std::string& file_name, RunSettings& settings,
                                    StringClassList& classes, std::FILE* out, std::FILE* err);

}  // namespace varno
