// What the word tools (varno-lookup, varno-generate) share: their command
// line, a start-up that writes nothing of its own, and the items they work
// on, one per argument or one per line of standard input.
//
// A tool's standard output carries only results: one or more lines per
// item and an empty line after each; everything else goes to standard
// error. Status 0 when every item was taken, 2 for a bad option or a failed
// start-up, 1 when standard output could not be written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compiled_language.h"
#include "driver/run_settings.h"
#include "driver/start_up.h"

namespace varno {

struct WordToolDescription {
  const char* name;   // the program's name, for its last message
  char own_option;    // the tool's own switch: 'e' (lookup) or 'a' (generate)
  const char* usage;  // the whole usage text
};

struct WordToolOptions {
  bool raw = false;           // -r
  bool unbuffered = false;    // -u, or standard input is a terminal
  int threads = 0;            // -j: 1 to MAX_THREADS, or 0 for one a CPU
  bool own = false;           // the tool's own switch
  bool show_help = false;     // --help: the usage text on standard output
  bool show_version = false;  // --version
  bool from_arguments = false;
  std::vector<std::string> items;  // the arguments after the options
};

// Scans "c:x:ruj:", the tool's own letter, --help and --version; -c and -x fill `settings` as
// they do for varno. Returns the number of bad options, each reported on
// `error_fd` as varno reports its own.
int parse_word_tool_options(int argc, char* argv[], const WordToolDescription& tool,
                            RunSettings& settings, WordToolOptions& options, int error_fd = 2);

// The items: each argument, or else each line of a stream without its line
// end (a line feed, and a carriage return before it). A last line without a
// line feed is an item too.
class ItemSource {
 public:
  explicit ItemSource(const WordToolOptions& options, std::FILE* in) : options_(options), in_(in) {}
  ~ItemSource();
  ItemSource(const ItemSource&) = delete;
  ItemSource& operator=(const ItemSource&) = delete;

  // The next item, or false when there is none left.
  bool next(std::string& item);

 private:
  const WordToolOptions& options_;
  std::FILE* in_;
  std::size_t next_argument_ = 0;
  char* line_ = nullptr;  // getline's buffer
  std::size_t room_ = 0;
};

// What a tool does with one item: writes all its lines, the empty line
// after them included, to `out`.
class ItemTool {
 public:
  virtual ~ItemTool() = default;
  virtual void process(std::string_view item, std::FILE* out) = 0;
};

// Makes the tool once start-up has loaded the language, over the run's one
// compiled language (shared by every thread's tool); messages of its work go
// to `err`.
using MakeItemTool = std::unique_ptr<ItemTool> (*)(const ProgramState& state,
                                                   const CompiledLanguage& compiled,
                                                   const WordToolOptions& options, std::FILE* err);

// The whole program of a word tool: options, start-up, every item in turn.
// Returns the exit status.
int run_word_tool(int argc, char* argv[], const WordToolDescription& tool, MakeItemTool make);

// Writes "ITEM\t+?\n" and such lines: the byte strings joined by tabs, then
// a line feed.
void write_fields(std::FILE* out, std::string_view first, std::string_view second);
void write_fields(std::FILE* out, std::string_view first, std::string_view second,
                  std::string_view third);

}  // namespace varno
