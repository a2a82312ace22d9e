// The floor of a run: reads the text, cuts it with the program's word reader
// and writes the same records (with the same dots and AF lines) as the
// program, taking each word's analyses from a table made beforehand in place
// of recognizing it. A run of the program can be no faster than this.
//
// usage: varno_floor TEXTIN ANSWERS TEXT OUTPUT
//   TEXTIN   the text-input control file of the language ("-": the defaults)
//   ANSWERS  one line a word: the analysis form, a tab, the number n of its
//            analyses, then n analyses and n decompositions, each led by a
//            tab (bench/peers/run.py writes it from a run of the program
//            with -w); a word missing from it is written as a failure
//   TEXT     the input text; OUTPUT the database, overwritten without a
//            question
// The text changes of TEXTIN may use no string class of a control file:
// none is loaded. Exit status 0, or 2 when a file cannot be read or written.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/string_class.h"
#include "common/file_handle.h"
#include "common/file_opener.h"
#include "driver/progress_marks.h"
#include "output/record_writer.h"
#include "recognizer/result_cache.h"
#include "textin/text_control.h"
#include "textin/word_reader.h"

namespace {

constexpr std::size_t STREAM_BUFFER = 1 << 16;

struct Answer {
  std::string form;
  std::vector<std::string> analyses;
  std::vector<std::string> decompositions;
};

// The answers by analysis form: open addressing over at most half-full
// positions, each with the low half of the form's hash beside the answer's
// number, so that a look-up costs a hash and about two cache lines, as the
// program's own result cache does for a word it has met.
class AnswerTable {
 public:
  void add(Answer answer) { answers_.push_back(std::move(answer)); }
  // Makes the answers added so far findable; of a form added twice, the
  // first answer counts.
  void index() {
    std::size_t positions = 2;
    while (positions < 2 * answers_.size()) positions *= 2;
    positions_.assign(positions, Position{0, NONE});
    mask_ = positions - 1;
    for (std::uint32_t a = 0; a < answers_.size(); ++a) {
      const std::uint64_t hash = varno::form_hash(answers_[a].form);
      Position& p = positions_[find_position(answers_[a].form, hash)];
      if (p.answer == NONE) p = Position{static_cast<std::uint32_t>(hash), a};
    }
  }
  // The answer for `form`, or nullptr.
  Answer* find(std::string_view form) {
    const Position p = positions_[find_position(form, varno::form_hash(form))];
    return p.answer == NONE ? nullptr : &answers_[p.answer];
  }

 private:
  static constexpr std::uint32_t NONE = UINT32_MAX;
  struct Position {
    std::uint32_t hash;
    std::uint32_t answer;
  };
  std::size_t find_position(std::string_view form, std::uint64_t hash) const {
    const auto low = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Position p = positions_[at];
      if (p.answer == NONE || (p.hash == low && answers_[p.answer].form == form)) return at;
    }
  }

  std::vector<Answer> answers_;
  std::vector<Position> positions_;
  std::size_t mask_ = 0;
};

// The table never asks for a file name; a question would be a fault.
class NoConsole final : public varno::Console {
 public:
  std::optional<std::string> read_answer() override { return std::nullopt; }
  const char* failure() const override { return "no console in the floor program"; }
};

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
       tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// False when a line does not have the shape described at the top. The file
// is read whole, so that the table's load stays a small part of a run.
bool read_answers(std::FILE* in, AnswerTable& answers) {
  std::string text;
  char block[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty()) continue;
    const std::vector<std::string_view> f = split_tabs(line);
    if (f.size() < 2) return false;
    std::size_t n = 0;
    for (char d : f[1]) {
      if (d < '0' || d > '9') return false;
      n = n * 10 + static_cast<std::size_t>(d - '0');
    }
    if (f.size() != 2 + 2 * n) return false;
    Answer a;
    a.form = f[0];
    for (std::size_t i = 0; i < n; ++i) {
      a.analyses.emplace_back(f[2 + i]);
      a.decompositions.emplace_back(f[2 + n + i]);
    }
    answers.add(std::move(a));
  }
  answers.index();
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::fputs("usage: varno_floor TEXTIN ANSWERS TEXT OUTPUT\n", stderr);
    return 2;
  }
  if (isatty(STDERR_FILENO) == 0) std::setvbuf(stderr, nullptr, _IOFBF, STREAM_BUFFER);
  if (isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, STREAM_BUFFER);
  const bool copy_failures = isatty(STDOUT_FILENO) == 0;

  varno::TextControl control;
  varno::StringClassList classes;
  NoConsole console;
  varno::FilePtr setup(std::tmpfile());
  varno::FilePtr no_answers(std::tmpfile());
  if (!setup || !no_answers) {
    std::fputs("varno_floor: no temporary file\n", stderr);
    return 2;
  }
  varno::FileDialogue dialogue{no_answers.get(), setup.get(), &console};
  if (!varno::load_text_control(argv[1], ';', control, classes, dialogue,
                                {setup.get(), setup.get()})) {
    std::fprintf(stderr, "varno_floor: cannot read %s\n", argv[1]);
    return 2;
  }
  AnswerTable answers;
  {
    varno::FilePtr in = varno::open_for_reading(argv[2]);
    if (!in || !read_answers(in.get(), answers)) {
      std::fprintf(stderr, "varno_floor: cannot read the answers in %s\n", argv[2]);
      return 2;
    }
  }
  varno::FilePtr input = varno::open_for_reading(argv[3]);
  varno::FilePtr output = varno::open_file(argv[4], "w");
  if (!input || !output) {
    std::fprintf(stderr, "varno_floor: cannot open %s\n", input ? argv[4] : argv[3]);
    return 2;
  }
  std::setvbuf(output.get(), nullptr, _IOFBF, STREAM_BUFFER);

  const std::string marker = varno::ambiguity_marker_text(control);
  varno::WordReader reader(input.get(), control, {stderr, stdout, copy_failures});
  varno::WordRecord record;
  varno::ProgressMarks progress;
  long missing = 0;
  while (reader.next_word(record)) {
    Answer* answer = nullptr;
    if (record.has_word()) {
      answer = answers.find(record.analysis_form);
      if (answer) {
        // Lent to the record for the write and taken back after it, so no
        // string is copied.
        record.analyses.swap(answer->analyses);
        record.decompositions.swap(answer->decompositions);
      } else {
        ++missing;
      }
      if (!record.analyses.empty()) {
        progress.analysed(stderr);
      } else {
        progress.failed(stderr, record);
        if (copy_failures) varno::write_failure(stdout, record);
      }
    }
    varno::write_record(record, output.get(), false, marker);
    if (answer) {
      record.analyses.swap(answer->analyses);
      record.decompositions.swap(answer->decompositions);
    }
  }
  std::fflush(output.get());
  if (std::ferror(output.get())) {
    std::fprintf(stderr, "varno_floor: cannot write %s\n", argv[4]);
    return 2;
  }
  if (missing != 0)
    std::fprintf(stderr, "varno_floor: %ld words were not in the answers\n", missing);
  return 0;
}
