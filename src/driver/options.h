// The command line: the option scanner, the option table and the usage text.
#pragma once

#include <cstdio>

#include "driver/run_settings.h"

namespace varno {

inline constexpr int OPTIONS_END = -1;
// The two long options, each recognised only as a whole argument.
inline constexpr int OPTION_HELP = 0x100;     // --help
inline constexpr int OPTION_VERSION = 0x101;  // --version
inline constexpr const char* OPTION_STRING = "c:i:x:o:l:twfj:";

// Scans options the traditional way: letters may share one argument (-tw),
// an option's argument may follow its letter (-cX) or be the next argument
// (-c X), "--" ends the options and is skipped, a lone "-" or the first
// non-option ends them and stays. An argument that is exactly "--help" or
// "--version" is the long option of that name. Complaints are written unbuffered to
// `error_fd` as the program name, the message and the letter.
class OptionScanner {
 public:
  explicit OptionScanner(int error_fd = 2) : error_fd_(error_fd) {}

  // The next option letter, OPTION_HELP or OPTION_VERSION, '?' for a bad
  // option or a missing argument, or OPTIONS_END when the options are
  // exhausted.
  int next_option(int argc, char* const argv[], const char* options);

  // The argument of the last option returned, or nullptr.
  const char* option_argument() const { return argument_; }
  // The index of the first argument not yet scanned.
  int next_index() const { return index_; }

 private:
  void complain(const char* program, const char* message, char letter) const;

  int error_fd_;
  int index_ = 1;
  int position_ = 1;
  const char* argument_ = nullptr;
};

// Fills the command-line group of `settings` (--help and --version set
// `show_help` and `show_version`). Returns the number of bad options; every
// one of them has been reported, a value of -j other than 1 to MAX_THREADS
// as the program name and ": bad number of threads\n".
int parse_options(int argc, char* const argv[], RunSettings& settings, int error_fd = 2);

// The value of -j: a decimal number from 1 to MAX_THREADS, or 0 for none.
int thread_count(const char* value);

void print_usage(std::FILE* out);

// "varno 0.9.3\n".
void print_version(std::FILE* out);

}  // namespace varno
