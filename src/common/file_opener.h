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
#include "common/output_file.h"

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
  std::FILE* in;           // the first answer for a missing name; nullptr: the console
  std::FILE* out;          // prompts and messages
  Console* console;        // every later answer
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

// ufopen's dialogue for the output database, which `output` opens (see
// OutputFile: an old file is replaced only when the run ends well). False
// only when no answer could be read.
[[nodiscard]] bool ufopen_output(std::string& name, FileDialogue& dialogue, OutputFile& output,
                                 std::FILE* must_differ = nullptr);

// The name of standard input (for reading) and standard output (for
// writing) where the program takes a file name for its text or database.
inline constexpr std::string_view STANDARD_STREAM = "-";

// A stream of its own on a duplicate of descriptor `fd` (0 or 1), so that
// closing it leaves the standard stream open. nullptr when `fd` is closed.
[[nodiscard]] FilePtr standard_stream(int fd, const char* mode);

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later takes its place and
// receives what the program writes to a standard stream.
void open_closed_standard_descriptors();

// Removes every line feed at the end of `text`, in place, and returns it.
std::string& strip_newlines(std::string& text);

// True when `name` is one of the reserved device names, compared exactly.
bool is_reserved_device_name(std::string_view name);

// The path the system opens for a file name of the program: the null device
// for "NUL"/"nul", the controlling terminal for "CON"/"con", otherwise the
// name itself. Both '/' and '\' separate folders; '\' becomes '/'.
std::string device_path(std::string_view name);

// Writes "\n?%s-F-Output file error (disk may be full) -- " with `facility`
// to `messages`, gives the output up and names what became of it: "%s
// deleted\n" (nothing left: there was no old file, or the file written in
// place was removed), "%s not replaced\n" (the old file is kept) or "%s not
// deleted\n" (a device or a pipe). The output is closed afterwards.
void report_output_failure(OutputFile& output, const char* facility, std::FILE* messages);

// report_output_failure when the output's stream is in error, then true.
// False, and nothing done, when it is sound.
bool handle_output_error(OutputFile& output, const char* facility, std::FILE* messages);

// handle_output_error, then the end of the program with status 1 when the
// stream was in error. Output still buffered is only checked once it has
// been written out: finish_output checks the rest.
void check_output_error(OutputFile& output, const char* facility, std::FILE* messages);

// The end of a run's output: puts it in place, or reports the failure as
// check_output_error does and ends the program with status 1.
void finish_output(OutputFile& output, const char* facility, std::FILE* messages);

}  // namespace varno
