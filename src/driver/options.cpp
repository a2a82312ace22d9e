/*
 * Turns the command line into run settings. parse_options asks one OptionScanner for options until
 * it answers OPTIONS_END, and stores the effect of each. The scanner keeps its place between calls
 * as an argument index and a letter position, so successive calls must pass the same argv.
 * Complaints go straight to a file descriptor, and scanning goes on after a bad letter, so one run
 * can report several.
 */
#include "driver/options.h"

#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "driver/program.h"

namespace varno {

namespace {

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;  // nowhere left to complain to
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

// An empty value gives 0, as do "12x" and "-1"; leading zeros pass, so "01" is 1.
int thread_count(const char* value) {
  int n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    // Tested after each digit, so a long string of digits is refused before n can grow further.
    if (n > MAX_THREADS) return 0;
  }
  return n;
}

void OptionScanner::complain(const char* program, const char* message, char letter) const {
  write_all(error_fd_, program, std::strlen(program));
  write_all(error_fd_, message, std::strlen(message));
  const char tail[2] = {letter, '\n'};
  write_all(error_fd_, tail, sizeof tail);
}

int OptionScanner::next_option(int argc, char* const argv[], const char* options) {
  const char* program = (argc > 0 && argv[0]) ? argv[0] : "varno";
  // position_ is 1 only at the start of an argument, so inside a group such as -tw the tests for
  // the end and for long options are skipped.
  if (position_ == 1) {
    if (index_ >= argc || argv[index_][0] != '-' || argv[index_][1] == '\0') return OPTIONS_END;
    if (std::strcmp(argv[index_], "--") == 0) {
      ++index_;
      return OPTIONS_END;
    }
    // Only a whole match counts: "--bad" falls through to the letter scan, which rejects '-', 'b',
    // 'a' and 'd' in four calls.
    for (const auto& [name, code] :
         {std::pair{"--help", OPTION_HELP}, std::pair{"--version", OPTION_VERSION}}) {
      if (std::strcmp(argv[index_], name) == 0) {
        ++index_;
        argument_ = nullptr;
        return code;
      }
    }
  }
  const char* arg = argv[index_];
  const char letter = arg[position_];
  // The colon is a marker in the table, not an option. The letter is never NUL here, because
  // position_ returns to 1 when an argument runs out; strchr would match a NUL to the table's
  // terminator.
  const char* entry = letter == ':' ? nullptr : std::strchr(options, letter);

  if (entry == nullptr) {
    complain(program, ": illegal option -- ", letter);
    if (arg[++position_] == '\0') {
      ++index_;
      position_ = 1;
    }
    argument_ = nullptr;
    return '?';
  }

  if (entry[1] == ':') {
    if (arg[position_ + 1] != '\0') {
      argument_ = arg + position_ + 1;
      ++index_;
    } else if (index_ + 1 >= argc) {
      complain(program, ": option requires an argument -- ", letter);
      // Puts the index past the last argument, so the next call returns OPTIONS_END.
      index_ = argc;
      position_ = 1;
      argument_ = nullptr;
      return '?';
    } else {
      // The next argument is taken whatever it looks like: "-o -t" names an output file -t and
      // leaves tracing off.
      argument_ = argv[index_ + 1];
      index_ += 2;
    }
    position_ = 1;
  } else {
    argument_ = nullptr;
    if (arg[++position_] == '\0') {
      ++index_;
      position_ = 1;
    }
  }
  // The cast keeps the result within 0 to 255, apart from OPTIONS_END and from the long options'
  // codes, which start at 0x100.
  return static_cast<unsigned char>(letter);
}

int parse_options(int argc, char* const argv[], RunSettings& settings, int error_fd) {
  OptionScanner scanner(error_fd);
  int errors = 0;
  for (;;) {
    const int option = scanner.next_option(argc, argv, OPTION_STRING);
    if (option == OPTIONS_END) break;
    // Null for a letter without a colon in OPTION_STRING. The cases below that use it all have
    // one, and for those the scanner returns the letter only with an argument in hand, otherwise
    // '?'.
    const char* value = scanner.option_argument();
    switch (option) {
      case 'c':
        // An empty argument makes the NUL byte the comment character.
        settings.comment_char = static_cast<unsigned char>(value[0]);
        settings.comment_text = value;
        break;
      case 'x':
        settings.control_file = value;
        break;
      case 'i':
        settings.input_file = value;
        break;
      case 'o':
        settings.output_file = value;
        break;
      case 'l':
        settings.log_file_name = value;
        break;
      case 't':
        settings.trace = true;
        break;
      case 'w':
        settings.write_word_field = true;
        break;
      case 'f':
        settings.overwrite_output = true;
        break;
      case 'j':
        settings.threads = thread_count(value);
        if (settings.threads == 0) {
          const char* program = (argc > 0 && argv[0]) ? argv[0] : "varno";
          write_all(error_fd, program, std::strlen(program));
          constexpr std::string_view MESSAGE = ": bad number of threads\n";
          write_all(error_fd, MESSAGE.data(), MESSAGE.size());
          ++errors;
        }
        break;
      case OPTION_HELP:
        settings.show_help = true;
        break;
      case OPTION_VERSION:
        settings.show_version = true;
        break;
      default:
        ++errors;
        break;
    }
  }
  return errors;
}

void print_usage(std::FILE* out) {
  std::fputs(
      "Usage:  varno [-c char] file_specifications\n"
      "    -c char      make char the comment character (default is ;)\n"
      "    -t           set tracing on (default is off)\n"
      "    -w           output words in \\w field (default is no \\w field)\n",
      out);
  std::fputs(
      "    -x ctlfile   specify the control file\n"
      "    -i infile    specify the input data file\n"
      "    -o outfile   specify the output file\n"
      "    -l logfile   specify the TALVENOR log file (default is none)\n"
      "    -f           overwrite the output file without asking (default is to ask)\n"
      "    -j threads   analyse with this many threads (default is one a CPU)\n",
      out);
}

void print_version(std::FILE* out) {
  std::fprintf(out, "varno %d.%d.%d\n", VERSION_MAJOR, VERSION_MINOR, VERSION_PATCH);
}

}  // namespace varno
