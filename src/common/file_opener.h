// The interactive file opener and the check that ends the run when the
// output can no longer be written.
//
// The opener asks for a missing file name, refuses to overwrite an existing
// file without consent and asks for another name until a file opens. The
// first question for a missing name is answered on standard input; every
// later answer (consent, retry) comes from the console, the controlling
// terminal, also when standard input is redirected. When no answer can be
// read (no console, or the end of the input where an answer was expected)
// the opener gives up with a message instead of asking forever.
//
// Two DOS device names keep their meaning: "NUL"/"nul" is the null device
// and "CON"/"con" the console; neither is ever asked about. Every other name,
// "AUX" or "PRN" included, is an ordinary file name.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_handle.h"

namespace varno {

// Where the later answers of a dialogue come from.
class Console {
 public:
  virtual ~Console() = default;
  // Reads one line (its line feed not included), or nothing when no console
  // can be reached or it reports the end of its input. The whole line is
  // consumed, however long, so that nothing of it is taken as a later answer.
  virtual std::optional<std::string> read_answer() = 0;
  // The text of the last failure of read_answer, for the message that ends
  // the dialogue ("no console", "end of input on the console").
  virtual const char* failure() const = 0;
};

// The controlling terminal (/dev/tty), opened for every answer and closed
// right after it.
class TerminalConsole final : public Console {
 public:
  std::optional<std::string> read_answer() override;
  const char* failure() const override { return failure_; }

 private:
  const char* failure_ = "no console";
};

// The streams and the console a dialogue uses. The program passes standard
// input, standard error and a TerminalConsole; tests pass their own.
struct FileDialogue {
  std::FILE* in;     // the first answer for a missing name; nullptr: the console
  std::FILE* out;    // prompts and messages
  Console* console;  // every later answer
  bool overwrite = false;  // an existing output file is replaced without asking
};

// Opens `name` in `mode` ('r', 'w' or 'a' first; anything else warns and
// reads), asking in `dialogue` for a name when `name` is empty and for
// another one whenever the file cannot be opened (a folder counts as one
// that cannot) or may not be overwritten.
// On success `name` becomes the name actually opened. When `must_differ` is
// a stream on a regular file, a name that resolves to that same file is
// refused, so the text being read is never overwritten.
//
// Returns nullptr only when no answer could be read; a message naming the
// reason has then been written and the caller ends the run (status 2).
//
// `open_path` opens each name tried (open_file; the text-input control's
// loader passes one that opens through its file system and refuses devices).
using PathOpener = std::function<FilePtr(const std::string& path, const char* mode)>;
[[nodiscard]] FilePtr ufopen(std::string& name, const char* mode, FileDialogue& dialogue,
                             std::FILE* must_differ = nullptr,
                             const PathOpener& open_path = open_file);

// The name of standard input (for reading) and standard output (for
// writing) where the program takes a file name for its text or database.
inline constexpr std::string_view STANDARD_STREAM = "-";

// A stream of its own on a duplicate of descriptor `fd` (0 or 1), so that
// closing it leaves the standard stream open. nullptr when `fd` is closed.
[[nodiscard]] FilePtr standard_stream(int fd, const char* mode);

// True when `name` may be written: it does not exist, is not a regular file
// or block device (devices, terminals and pipes lose nothing), is a reserved
// device name, the dialogue overwrites without asking, or the user answers Y
// or y on the console.
bool confirm_overwrite(const std::string& name, FileDialogue& dialogue);

// Removes every line feed at the end of `text`, in place, and returns it.
std::string& strip_newlines(std::string& text);

// True when `name` is one of the reserved device names, compared exactly.
bool is_reserved_device_name(std::string_view name);

// The path the system opens for a file name of the program: the null device
// for "NUL"/"nul", the controlling terminal for "CON"/"con", otherwise the
// name itself. Both '/' and '\' separate folders; '\' becomes '/'.
std::string device_path(std::string_view name);

// Deletes `name` when it is a regular file; never a device, a folder or a
// pipe. True when the file was deleted.
bool remove_regular_file(const std::string& name);

// When `stream` is in error: writes "\n?%s-F-Output file error (disk may be
// full) -- " with `facility` to `messages`, closes the stream, deletes the
// file `name` if it is a regular file, writes "%s deleted\n" (or "%s not
// deleted\n" when it could not or must not be deleted) and returns true.
// The stream is then closed and must not be used again. Returns false, and
// does nothing, when the stream is sound.
bool handle_output_error(std::FILE* stream, const char* facility, const std::string& name,
                         std::FILE* messages);

// handle_output_error, then the end of the program with status 1 when the
// stream was in error. Output still buffered in `stream` is only checked
// once it has been written out: flush before the last check of a run.
void check_output_error(std::FILE* stream, const char* facility, const std::string& name,
                        std::FILE* messages);

}  // namespace varno
