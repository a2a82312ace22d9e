/*
 * Reads a control file into the run's settings in two stages. The first reading fixes the
 * encoding, which decides whether the file must be read again with a decoded comment character;
 * only then are the fields walked in file order, filling file names, string classes and change
 * lists. An encoding failure or a line too long ends the load with a negative code and a message
 * on `err`, while a repeated or empty file name gives a notice on `out` and the walk goes on.
 */
#include "driver/control_file.h"

#include "changes/change.h"
#include "common/code_table.h"
#include "common/file_system.h"
#include "common/notices.h"
#include "common/record_reader.h"
#include "common/text_scan.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace varno {

namespace {

// One of the three file-name fields: where its name goes and what is said
// about a repeat or an empty field.
struct FileField {
  std::optional<std::string>* setting;
  NoticeFormat<> already_set;
  NoticeFormat<> empty;
  // Tells whether this load has stored a name yet; a value that the setting held before the load
  // does not count and is overwritten.
  bool accepted = false;
};

// Only a stored name sets `accepted`, so an empty field leaves the way open for a later one: of an
// empty \rules field, then a.txt, then b.txt, the second is kept and the third gets the repeat
// notice.
void take_file_name(FileField& field, std::string_view text, std::FILE* out) {
  if (field.accepted) {
    report_notice(out, NoticeArea::LoadControl, field.already_set);
    return;
  }
  std::string_view rest = text;
  const std::string_view name = cut_token(rest);
  if (name.empty()) {
    report_notice(out, NoticeArea::LoadControl, field.empty);
    return;
  }
  *field.setting = std::string(name);
  field.accepted = true;
}

// Takes the run's encoding from the first \encoding field, before any other
// field is read, and checks that the file and the program can be read so.
// Returns 0 or the failure, reported on `err`.
int take_encoding(const std::vector<RecordField>& fields, const RecordReader& reader,
                  const std::string& file_name, RunSettings& settings, std::FILE* err) {
  for (const RecordField& field : fields) {
    if (field.code != 'E') continue;
    std::string_view rest = skip_white(field.text);
    const std::string name(cut_token(rest));
    const std::optional<Encoding> encoding = encoding_named(name);
    if (!encoding) {
      std::fprintf(err,
                   "\nVARNO: Unknown encoding %s in control file %s (the one known is UTF-8)\n",
                   name.c_str(), file_name.c_str());
      return CONTROL_UNKNOWN_ENCODING;
    }
    settings.encoding = *encoding;
    // The first \encoding field settles it; later ones are not even checked for a known name.
    break;
  }
  // A byte run needs neither the Unicode library nor valid UTF-8, so the checks below are for
  // UTF-8 alone.
  if (settings.encoding != Encoding::UTF8) return 0;
  if (!unicode_available()) {
    std::fprintf(err,
                 "\nVARNO: This program was built without Unicode support, which \\encoding "
                 "UTF-8 in control file %s needs: install the package %.*s and build it "
                 "again\n",
                 file_name.c_str(), static_cast<int>(UNICODE_PACKAGE.size()),
                 UNICODE_PACKAGE.data());
    return CONTROL_NO_UNICODE;
  }
  if (reader.invalid_utf8_line() != 0) {
    std::fprintf(err, "\nVARNO: Invalid UTF-8 on line %d of %s\n", reader.invalid_utf8_line(),
                 file_name.c_str());
    return CONTROL_INVALID_UTF8;
  }
  return 0;
}

}  // namespace

int load_control_file(FileSystem& files, const std::string& file_name, RunSettings& settings,
                      StringClassList& classes, std::FILE* out, std::FILE* err) {
  FilePtr file = open_grammar_file(files, file_name);
  if (!file) return -1;
  // Bytes are the default for a file without \encoding, and setting them here keeps an earlier
  // load's choice from lasting.
  settings.encoding = Encoding::BYTES;
  RecordReader reader;
  reader.start_file(file.get(), settings.comment_char, true);
  const CodedRecord* record = reader.read_record(CONTROL_FILE_CODES);
  // Tested before the null record, so that a line too long is reported even when no record came
  // back.
  if (reader.long_line()) {
    report_long_line(reader.long_line(), file_name, err);
    return CONTROL_LINE_TOO_LONG;
  }
  if (!record) return 0;
  std::vector<RecordField> fields = record->fields();
  if (const int status = take_encoding(fields, reader, file_name, settings, err)) return status;
  // The file was scanned with the comment character's first byte; a UTF-8
  // run's comment character of several bytes reads it again.
  const std::string_view comment = settings.comment_text;
  if (settings.encoding == Encoding::UTF8 && !comment.empty() &&
      static_cast<unsigned char>(comment[0]) >= 0x80) {
    const DecodedChar first = decode_char(comment, 0);
    // For the comment character U+00A7, the bytes C2 A7 decode to 0xA7, where the first byte alone
    // would be 0xC2; a text that starts with invalid UTF-8 gives -1.
    settings.comment_char = first.valid() ? static_cast<int>(first.code) : -1;
    file = open_grammar_file(files, file_name);
    if (!file) return -1;
    reader.start_file(file.get(), settings.comment_char, true, Encoding::UTF8);
    record = reader.read_record(CONTROL_FILE_CODES);
    if (reader.long_line()) {
      report_long_line(reader.long_line(), file_name, err);
      return CONTROL_LINE_TOO_LONG;
    }
    if (!record) return 0;
    // These fields replace those of the first reading, but the encoding stays as that reading gave
    // it.
    fields = record->fields();
  }

  classes.clear();
  FileField text_control{&settings.text_control_file,
                         "Text input control file already set - ignoring this \\textin field",
                         "Empty text input control file (\\textin) field"};
  FileField rules{&settings.rules_file, "Rules file already set - ignoring this \\rules field",
                  "Empty rules file (\\rules) field"};
  FileField lexicon{&settings.lexicon_file,
                    "Lexicon file already set - ignoring this \\lexicon field",
                    "Empty lexicon file (\\lexicon) field"};

  for (const RecordField& field : fields) {
    const std::string_view text = skip_white(field.text);
    switch (field.code) {
      case 'T':
        take_file_name(text_control, text, out);
        break;
      case 'R':
        take_file_name(rules, text, out);
        break;
      case 'L':
        take_file_name(lexicon, text, out);
        break;
      case 'S':
        define_string_class(text, classes, out);
        break;
      case 'A':
        // A change is parsed with the string classes that the fields above it defined; one that
        // does not parse is dropped and the walk goes on.
        if (auto change = parse_change(text, classes, out, settings.encoding))
          settings.analysis_changes.push_back(std::move(*change));
        break;
      case 'D':
        if (auto change = parse_change(text, classes, out, settings.encoding))
          settings.decomposition_changes.push_back(std::move(*change));
        break;
      default:
        break;
    }
  }
  return 0;
}

int load_control_file(const std::string& file_name, RunSettings& settings, StringClassList& classes,
                      std::FILE* out, std::FILE* err) {
  RealFileSystem files;
  return load_control_file(files, file_name, settings, classes, out, err);
}

}  // namespace varno
