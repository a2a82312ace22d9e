// varno-report: counts over output databases, or the records that changed
// between two databases of one text.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/file_handle.h"
#include "common/file_name.h"
#include "common/file_opener.h"
#include "common/no_console.h"
#include "common/utf8.h"
#include "driver/control_file.h"
#include "output/corpus_report.h"
#include "output/database_diff.h"
#include "output/database_reader.h"
#include "textin/text_control.h"

namespace {

using namespace varno;

// Reads output databases and writes either counts summed over all of them or, with --diff, the
// differences between two. main parses the arguments and settles the ambiguity marker first,
// because each DatabaseReader needs it to read its records; then report() or diff() opens the
// files and gives the exit status. Failures and misuse give 2, which keeps them apart from the 1
// that diff() returns when the databases differ.
constexpr int FAILED = 2;

void usage() {
  std::fputs(
      "usage: varno-report [-n N] [-m CHAR | -x ctlfile] [--tsv] DATABASE...\n"
      "       varno-report [-m CHAR | -x ctlfile] [--tsv] --diff OLD NEW\n",
      stderr);
}

// The ambiguity marker of the run that control file `name` describes: its
// text-input control file's \ambig, else '%', in the run's encoding. Notices
// go to standard error.
std::optional<std::string> marker_of(const std::string& name) {
  RunSettings settings;
  StringClassList classes;
  const std::string control = *make_file_name(name, std::nullopt, ".ctl");
  if (load_control_file(control, settings, classes, stderr, stderr) < 0) {
    std::fprintf(stderr, "varno-report: cannot load control file %s\n", control.c_str());
    return std::nullopt;
  }
  TextControl text_control;
  // The encoding comes from the control file, so it is set whether or not a text-input control
  // file is named. Without one, the marker is taken from the defaults of text_control.
  text_control.encoding = settings.encoding;
  if (settings.text_control_file) {
    NoConsole console;
    FileDialogue dialogue{stdin, stderr, &console};
    if (!load_text_control(*settings.text_control_file, settings.comment_char, text_control,
                           classes, dialogue, {stderr, nullptr}))
      return std::nullopt;
  }
  return ambiguity_marker_text(text_control);
}

// A stream to read, with its owner where there is one. For standard input owned stays empty and
// only file is set, so readers go through file.
struct Database {
  FilePtr owned;
  std::FILE* file = nullptr;
};

std::optional<Database> open_database(const std::string& name) {
  Database db;
  if (name == "-") {
    db.file = stdin;
    return db;
  }
  db.owned = open_for_reading(name);
  if (!db.owned) {
    std::fprintf(stderr, "varno-report: cannot open %s\n", name.c_str());
    return std::nullopt;
  }
  db.file = db.owned.get();
  return db;
}

void report_broken(const std::string& name, int line, const std::string& text) {
  std::fprintf(stderr, "varno-report: %s:%d: %s\n", name.c_str(), line, text.c_str());
}

// Adds the records of every named database to one CorpusReport. Nothing is written until the last
// has been read, so a database that cannot be opened or is broken leaves standard output empty.
int report(const std::vector<std::string>& names, std::string_view marker, int top, bool tsv) {
  CorpusReport counts;
  for (const std::string& name : names) {
    std::optional<Database> db = open_database(name);
    if (!db) return FAILED;
    DatabaseReader reader(db->file, marker);
    DatabaseRecord record;
    DatabaseReader::Status status;
    while ((status = reader.next(record)) == DatabaseReader::Status::RECORD) counts.add(record);
    if (status == DatabaseReader::Status::BROKEN) {
      report_broken(name, reader.error_line(), reader.error());
      return FAILED;
    }
  }
  counts.write(stdout, top, tsv);
  return 0;
}

int diff(const std::string& old_name, const std::string& new_name, std::string_view marker,
         bool tsv) {
  std::optional<Database> old_db = open_database(old_name);
  if (!old_db) return FAILED;
  std::optional<Database> new_db = open_database(new_name);
  if (!new_db) return FAILED;
  DatabaseReader old_reader(old_db->file, marker);
  DatabaseReader new_reader(new_db->file, marker);
  DiffCounts counts;
  DiffRefusal refusal;
  if (!diff_databases(old_reader, new_reader, stdout, tsv, counts, refusal)) {
    // refusal.file tells which reader stopped: 0 is the old database, anything else the new one.
    report_broken(refusal.file == 0 ? old_name : new_name, refusal.line, refusal.text);
    return FAILED;
  }
  return counts.differ() ? 1 : 0;
}

// A decimal count of 0 or more, the whole argument.
std::optional<int> count_of(const char* text) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // An empty argument also leaves *end at '\0', so *text is tested on its own; "12x" stops at the
  // x and is refused. The upper bound keeps the cast to int exact and also catches the value
  // strtol returns on overflow.
  if (*text == '\0' || *end != '\0' || n < 0 || n > 1000000000) return std::nullopt;
  return static_cast<int>(n);
}

// A -m argument: one byte, or one character of a UTF-8 database.
bool is_one_character(std::string_view text) {
  // The first character must span the whole argument: a two-byte letter alone passes, but followed
  // by "b" it has three bytes against a decoded length of two.
  return text.size() == 1 ||
         (is_multibyte_utf8(text) && decode_char(text, 0).length == text.size());
}

}  // namespace

int main(int argc, char* argv[]) {
  int top = 10;
  bool tsv = false;
  bool diffing = false;
  std::optional<std::string> marker;
  std::optional<std::string> control;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--tsv") {
      tsv = true;
    } else if (arg == "--diff") {
      diffing = true;
    } else if (arg == "-n" && has_value) {
      const std::optional<int> n = count_of(argv[++i]);
      if (!n) {
        // The index has already moved on to the value, so argv[i] is the refused text.
        std::fprintf(stderr, "varno-report: -n needs a count, not %s\n", argv[i]);
        return FAILED;
      }
      top = *n;
    } else if (arg == "-m" && has_value && is_one_character(argv[i + 1]) && !control) {
      // -m and -x exclude each other: whichever comes second fails its condition and reaches the
      // usage branch below, as does a -m value of several characters.
      marker = argv[++i];
    } else if (arg == "-x" && has_value && !marker) {
      control = argv[++i];
    } else if (arg == "--") {
      // After "--" the remaining arguments are names, even those that begin with '-'. A lone "-"
      // needs no such help: it fails the size test below and becomes a name, which open_database
      // takes as standard input.
      names.insert(names.end(), argv + i + 1, argv + argc);
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage();
      return FAILED;
    } else {
      names.push_back(arg);
    }
  }
  if (names.empty() || (diffing && names.size() != 2)) {
    usage();
    return FAILED;
  }
  // The control file is loaded only once the arguments have proved usable, so a usage mistake is
  // reported without its notices.
  if (control) {
    marker = marker_of(*control);
    if (!marker) return FAILED;
  }
  const std::string m = marker.value_or("%");
  return diffing ? diff(names[0], names[1], m, tsv) : report(names, m, top, tsv);
}
