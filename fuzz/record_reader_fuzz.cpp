// Fuzzes the marked-field record reader through both files it reads: the
// text-input control file, whose fields then set up the text input, and the
// control file. The first input byte is the comment character; the rest is
// the file. The record must keep its layout: fields with known codes, each
// ended by a zero byte, then END_OF_RECORD, and a second read of the same
// file gives nothing.
#include <string>

#include "changes/change.h"
#include "common/code_table.h"
#include "common/file_system.h"
#include "common/record_reader.h"
#include "driver/control_file.h"
#include "fuzz_support.h"
#include "textin/text_control.h"

namespace {

void check_record(const varno::CodedRecord& record, const varno::CodeTable& table) {
  const std::string_view bytes = record.bytes();
  VARNO_FUZZ_CHECK(!bytes.empty() && bytes.back() == varno::END_OF_RECORD);
  for (const varno::RecordField& field : record.fields()) {
    bool known = false;
    for (const varno::CodeRow& row : table.rows()) known = known || row.code == field.code;
    VARNO_FUZZ_CHECK(known);
    VARNO_FUZZ_CHECK(field.text.data() >= bytes.data() &&
                     field.text.data() + field.text.size() < bytes.data() + bytes.size());
    VARNO_FUZZ_CHECK(field.text.data()[-1] == field.code);
    VARNO_FUZZ_CHECK(field.text.data()[field.text.size()] == '\0');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const int comment_char = data[0];
  varno::MemoryFileSystem files;
  files.add_file("file.ctl", std::string(varno::fuzz::as_text(data + 1, size - 1)));

  {
    varno::FilePtr in = files.open("file.ctl");
    VARNO_FUZZ_CHECK(in != nullptr);
    varno::RecordReader reader;
    reader.start_file(in.get(), comment_char);
    const varno::CodedRecord* record = reader.read_record(varno::TEXT_CONTROL_CODES);
    VARNO_FUZZ_CHECK(record != nullptr);
    check_record(*record, varno::TEXT_CONTROL_CODES);
    varno::TextControl control;
    varno::StringClassList classes;
    varno::set_up_text_control(record->fields(), control, classes,
                               {varno::fuzz::sink(), varno::fuzz::sink()});
    VARNO_FUZZ_CHECK(control.word_chars.size() <= varno::MAX_WORD_CHARS);
    VARNO_FUZZ_CHECK(control.special_lower.size() == control.special_upper.size());
    VARNO_FUZZ_CHECK(control.bar_codes.size() <= varno::MAX_BAR_CODES);
    VARNO_FUZZ_CHECK(reader.read_record(varno::TEXT_CONTROL_CODES) == nullptr);
  }

  varno::RunSettings settings;
  settings.comment_char = comment_char;
  varno::StringClassList classes;
  // The file opens; an \encoding field may still end the start-up (no line
  // of a fuzz input reaches the length limit).
  const int status = varno::load_control_file(files, "file.ctl", settings, classes,
                                              varno::fuzz::sink(), varno::fuzz::sink());
  VARNO_FUZZ_CHECK(status == 0 || status == varno::CONTROL_UNKNOWN_ENCODING ||
                   status == varno::CONTROL_INVALID_UTF8 || status == varno::CONTROL_NO_UNICODE);
  if (status != 0) return 0;
  // A small length limit: changes that blow a string up to the full limit
  // belong to the changes target, where they are cheap to reach.
  constexpr std::size_t MAX_LENGTH = 1000;
  std::string analysis = "N(house)+PL";
  varno::ChangeScratch scratch;
  varno::apply_changes(analysis, settings.analysis_changes, scratch, varno::fuzz::sink(),
                       MAX_LENGTH);
  varno::apply_changes(analysis, settings.decomposition_changes, scratch, varno::fuzz::sink(),
                       MAX_LENGTH);
  return 0;
}
