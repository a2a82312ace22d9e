// The loader's messages are gathered first and then passed on unchanged, so
// that they stand as a run prints them and the diagnosis can read them.
#include "check/grammar_check.h"

#include <cstdlib>
#include <string_view>

#include "check/after_end_check.h"
#include "check/control_check.h"
#include "check/dot_diagram.h"
#include "check/form_check.h"
#include "check/lexicon_check.h"
#include "check/load_diagnosis.h"
#include "check/rule_check.h"
#include "common/file_system.h"
#include "common/utf8.h"

namespace varno {

namespace {

// Return values of run_grammar_check, beside 0 for a clean check or a diagram written.
constexpr int FOUND = 1;
constexpr int NOT_LOADED = 2;

// A memory stream that collects what the loaders write.
class Capture {
 public:
  // open_memstream allocates the buffer and keeps buffer_ and size_ current at each flush or
  // close. The caller owns that buffer.
  Capture() : stream_(open_memstream(&buffer_, &size_)) {}
  ~Capture() {
    // The stream is closed before the buffer is freed, because closing may still write to it.
    if (stream_) std::fclose(stream_);
    std::free(buffer_);
  }
  // A copy would close the stream and free the buffer a second time.
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* get() const { return stream_; }
  // The flush brings buffer_ and size_ up to date. The view holds until the next write to the
  // stream or the end of this object.
  std::string_view text() {
    std::fflush(stream_);
    return {buffer_, size_};
  }

 private:
  // Members are initialised in the order they are declared, so these two stand before stream_;
  // otherwise their null and 0 could overwrite what open_memstream had stored.
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

void check_control(FileSystem& fs, const std::string& name, int comment_char, bool utf8,
                   const ControlFileKind& kind, Findings& findings) {
  FilePtr in = open_grammar_file(fs, name);
  if (!in) return;
  char head[3];
  // A file of fewer than three bytes fails the count, and the rewind below then returns to its
  // start.
  const bool bom = std::fread(head, 1, 3, in.get()) == 3 && std::string_view(head, 3) == UTF8_BOM;
  // In an 8-bit run the mark stays in front of the first backslash, so read_fields finds no field
  // beginning on that line.
  if (bom && !utf8) {
    findings.push_back({name, 1,
                        "the file starts with a byte-order mark, so its first field is passed "
                        "over; save it without one"});
  }
  // A UTF-8 run passes over the mark, and so does the check.
  if (!(bom && utf8)) std::rewind(in.get());
  Findings found = check_control_file(in.get(), name, comment_char, kind,
                                      utf8 ? Encoding::UTF8 : Encoding::BYTES);
  findings.insert(findings.end(), found.begin(), found.end());
}

void append(Findings& to, Findings from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Loads the grammar, passes the loader's messages to `err`, then does one of three things:
// diagnoses a failed load, writes one diagram, or runs the checks and writes their findings to
// `out`.
int run_grammar_check(ProgramState& state, const CheckRequest& request, std::FILE* out,
                      std::FILE* err) {
  Capture messages;
  if (!messages.get()) return NOT_LOADED;
  const int status = start_up_quietly(state, messages.get());
  // `said` points into the buffer of `messages`, which must therefore outlive its last use in the
  // return below.
  const std::string_view said = messages.text();
  std::fwrite(said.data(), 1, said.size(), err);
  std::fflush(err);
  const RunSettings& settings = state.settings;

  RealFileSystem fs;
  if (status != 0) {
    // A diagram request gets no notes, so `out` never holds them where DOT text is expected.
    if (request.dot_rule || request.dot_lexicon) return NOT_LOADED;
    LanguageFiles files{settings.control_file.value_or(""),
                        settings.text_control_file,
                        settings.rules_file,
                        settings.lexicon_file,
                        settings.comment_char,
                        settings.encoding == Encoding::UTF8};
    write_findings(out, diagnose_load_failure(fs, said, files), "note");
    return NOT_LOADED;
  }

  // When both diagrams are requested, only the rule's is written.
  if (request.dot_rule) {
    const int number = find_rule(state.language.rules, *request.dot_rule);
    if (number == 0) {
      std::fprintf(err, "varno-check: no rule is numbered or named %s\n",
                   request.dot_rule->c_str());
      return NOT_LOADED;
    }
    write_rule_diagram(out, state.language.rules, number);
    return 0;
  }
  if (request.dot_lexicon) {
    write_lexicon_diagram(out, state.language);
    return 0;
  }

  Findings findings;
  const bool utf8 = settings.encoding == Encoding::UTF8;
  check_control(fs, *settings.control_file, settings.comment_char, utf8, control_file_kind(),
                findings);
  // The text control file is optional, and the name "-" is passed over as well.
  if (settings.text_control_file && *settings.text_control_file != "-") {
    check_control(fs, *settings.text_control_file, settings.comment_char, utf8, text_control_kind(),
                  findings);
  }
  // Findings are printed in the order of the checks, not sorted by file or line.
  append(findings, check_rules(state.language.rules, *settings.rules_file));
  append(findings, check_lexicon(state.language, state.text_control.ambiguity_marker));
  append(findings, check_forms(state.language));
  append(findings,
         check_text_after_end(fs, state.language, *settings.rules_file, settings.comment_char));
  write_findings(out, findings, "warning");
  // Messages from the loader alone are enough to return FOUND, even with no findings.
  return findings.empty() && said.empty() ? 0 : FOUND;
}

}  // namespace varno
