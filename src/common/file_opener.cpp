#include "common/file_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace varno {
namespace {

// No path of the system is longer, so keeping this much of an answer never
// turns a name that could not be opened into one that can.
constexpr std::size_t MAX_ANSWER = 4096;

enum class Consent { Yes, No, NoAnswer };

// Reads one line from `in` without its line feed, or the carriage return
// before it (an answer file written on another system); nothing at the end
// of the input. A longer line is consumed whole but kept only up to
// MAX_ANSWER.
std::optional<std::string> read_stream_line(std::FILE* in) {
  std::string line;
  int c;
  bool any = false;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    if (line.size() < MAX_ANSWER) line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  return line;
}

struct FileId {
  dev_t dev;
  ino_t ino;
};

std::optional<FileId> regular_file_of(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool names_file(const std::string& path, const FileId& id) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
}

Consent ask_overwrite(const std::string& name, FileDialogue& dialogue) {
  struct stat st;
  if (stat(device_path(name).c_str(), &st) != 0) return Consent::Yes;
  // Terminals, other devices and pipes hold nothing that writing destroys; a
  // folder fails when it is opened. Disks (block devices) are asked about.
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return Consent::Yes;
  if (is_reserved_device_name(name) || dialogue.overwrite) return Consent::Yes;
  std::fprintf(dialogue.out, "\n\"%s\" already exists.  Overwrite it? [n] ", name.c_str());
  std::fflush(dialogue.out);
  std::optional<std::string> answer = dialogue.console->read_answer();
  if (!answer) return Consent::NoAnswer;
  return !answer->empty() && ((*answer)[0] == 'Y' || (*answer)[0] == 'y') ? Consent::Yes
                                                                          : Consent::No;
}

void report_no_answer(FileDialogue& dialogue, const char* reason, const char* what) {
  std::fprintf(dialogue.out, "\nUFOPEN-F-No answer could be read (%s)--no %s file opened.\n",
               reason, what);
  std::fflush(dialogue.out);
}

}  // namespace

std::optional<std::string> TerminalConsole::read_answer() {
  const int fd = open("/dev/tty", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failure_ = "no console";
    return std::nullopt;
  }
  // Byte by byte, so that nothing after the line feed is taken from the
  // terminal; answers are short and typed by hand.
  std::string line;
  bool any = false;
  for (;;) {
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < MAX_ANSWER) line.push_back(c);
  }
  close(fd);
  if (!any) {
    failure_ = "end of input on the console";
    return std::nullopt;
  }
  return line;
}

std::string& strip_newlines(std::string& text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool is_reserved_device_name(std::string_view name) {
  static constexpr std::string_view RESERVED[] = {"NUL", "nul", "CON", "con"};
  for (std::string_view r : RESERVED)
    if (name == r) return true;
  return false;
}

std::string device_path(std::string_view name) {
  if (name == "NUL" || name == "nul") return "/dev/null";
  if (name == "CON" || name == "con") return "/dev/tty";
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

FilePtr standard_stream(int fd, const char* mode) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  FilePtr stream(fdopen(copy, mode));
  if (!stream) close(copy);
  return stream;
}

void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

namespace {

// The dialogue of ufopen, with `try_open` (path, name, mode) opening a file
// once the name may be used. False only when no answer could be read.
template <class Open>
bool open_in_dialogue(std::string& name, const char* mode, FileDialogue& dialogue,
                      std::FILE* must_differ, Open&& try_open) {
  const char kind = mode ? mode[0] : '\0';
  if (kind != 'r' && kind != 'w' && kind != 'a') {
    std::fputs("\nUFOPEN-W-BAD MODE--opening file for reading.\n", dialogue.out);
    mode = "r";
  }
  const bool reading = mode[0] == 'r';
  const char* what = reading ? "input" : "output";

  std::string answer;
  if (name.empty()) {
    std::fprintf(dialogue.out, "\n\t%s file: ", reading ? "Input" : "Output");
    std::fflush(dialogue.out);
    std::optional<std::string> line =
        dialogue.in ? read_stream_line(dialogue.in) : dialogue.console->read_answer();
    if (!line) {
      report_no_answer(dialogue,
                       dialogue.in ? "end of standard input" : dialogue.console->failure(), what);
      return false;
    }
    answer = std::move(*line);
    strip_newlines(answer);
    if (dialogue.in && !isatty(fileno(dialogue.in)))
      std::fprintf(dialogue.out, "%s\n", answer.c_str());
  } else {
    answer = name;
  }

  const std::optional<FileId> protect =
      must_differ ? regular_file_of(fileno(must_differ)) : std::nullopt;

  for (;;) {
    // A zero byte would cut the name the system sees: such a name fails.
    if (!answer.empty() && answer.find('\0') == std::string::npos) {
      const std::string path = device_path(answer);
      if (protect && names_file(path, *protect)) {
        std::fprintf(dialogue.out,
                     "\nUFOPEN-W-%s is the file being read--it will not be overwritten.\n",
                     answer.c_str());
      } else {
        const Consent consent = mode[0] == 'w' ? ask_overwrite(answer, dialogue) : Consent::Yes;
        if (consent == Consent::NoAnswer) {
          report_no_answer(dialogue, dialogue.console->failure(), what);
          return false;
        }
        if (consent == Consent::Yes && try_open(path, answer, mode)) {
          name = answer;
          return true;
        }
      }
    }
    std::fprintf(dialogue.out, "\nCan't open %s file, %s\n\t\tRetry: ", what, answer.c_str());
    std::fflush(dialogue.out);
    std::optional<std::string> line = dialogue.console->read_answer();
    if (!line) {
      report_no_answer(dialogue, dialogue.console->failure(), what);
      return false;
    }
    answer = std::move(*line);
    strip_newlines(answer);
  }
}

}  // namespace

FilePtr ufopen(std::string& name, const char* mode, FileDialogue& dialogue, std::FILE* must_differ,
               const PathOpener& open_path) {
  FilePtr file;
  open_in_dialogue(name, mode, dialogue, must_differ,
                   [&](const std::string& path, const std::string&, const char* used_mode) {
                     file = open_path(path, used_mode);
                     return file != nullptr;
                   });
  return file;
}

bool ufopen_output(std::string& name, FileDialogue& dialogue, OutputFile& output,
                   std::FILE* must_differ) {
  return open_in_dialogue(name, "w", dialogue, must_differ,
                          [&](const std::string& path, const std::string& answer, const char*) {
                            return output.open(path, answer);
                          });
}

void report_output_failure(OutputFile& output, const char* facility, std::FILE* messages) {
  std::fprintf(messages, "\n?%s-F-Output file error (disk may be full) -- ", facility);
  const char* format = "%s not deleted\n";
  switch (output.abandon()) {
    case OutputLeft::Deleted:
      format = "%s deleted\n";
      break;
    case OutputLeft::NotReplaced:
      format = "%s not replaced\n";
      break;
    case OutputLeft::NotDeleted:
      break;
  }
  std::fprintf(messages, format, output.name().c_str());
  std::fflush(messages);
}

bool handle_output_error(OutputFile& output, const char* facility, std::FILE* messages) {
  if (!output.failed()) return false;
  report_output_failure(output, facility, messages);
  return true;
}

void check_output_error(OutputFile& output, const char* facility, std::FILE* messages) {
  if (handle_output_error(output, facility, messages)) std::exit(1);
}

void finish_output(OutputFile& output, const char* facility, std::FILE* messages) {
  if (output.commit()) return;
  report_output_failure(output, facility, messages);
  std::exit(1);
}

}  // namespace varno
