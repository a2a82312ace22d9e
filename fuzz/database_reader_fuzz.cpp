// Fuzzes the reader of output databases, through the report and the diff.
// The first input byte is the ambiguity marker, or, when it is 0xFF, the
// marker is the three-byte character U+2021; the rest is the database.
// A database that reads to its end must compare equal to itself; one that
// breaks must say so on a line of the input.
#include <algorithm>
#include <cstdio>

#include "fuzz_support.h"
#include "output/corpus_report.h"
#include "output/database_diff.h"
#include "output/database_reader.h"

namespace {

std::FILE* open_bytes(std::string_view bytes) {
  std::FILE* in = std::tmpfile();
  if (!in) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), in) != bytes.size())
    std::abort();
  std::rewind(in);
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const std::string_view marker =
      data[0] == 0xFF ? std::string_view("\xE2\x80\xA1") : varno::fuzz::as_text(data, 1);
  const std::string_view bytes = varno::fuzz::as_text(data + 1, size - 1);
  const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;

  std::FILE* in = open_bytes(bytes);
  varno::DatabaseReader reader(in, marker);
  varno::CorpusReport report;
  varno::DatabaseRecord record;
  varno::DatabaseReader::Status status;
  long records = 0;
  while ((status = reader.next(record)) == varno::DatabaseReader::Status::RECORD) {
    VARNO_FUZZ_CHECK(record.line >= 1 && record.line <= lines);
    VARNO_FUZZ_CHECK(record.decompositions.size() == record.analyses.size());
    report.add(record);
    ++records;
  }
  std::fclose(in);
  VARNO_FUZZ_CHECK(report.records() == records && report.words() <= records);
  report.write(varno::fuzz::sink(), 5, (data[0] & 1) != 0);
  if (status == varno::DatabaseReader::Status::BROKEN) {
    VARNO_FUZZ_CHECK(reader.error_line() >= 1 && reader.error_line() <= lines);
    return 0;
  }

  std::FILE* a = open_bytes(bytes);
  std::FILE* b = open_bytes(bytes);
  varno::DatabaseReader old_db(a, marker);
  varno::DatabaseReader new_db(b, marker);
  varno::DiffCounts counts;
  varno::DiffRefusal refusal;
  VARNO_FUZZ_CHECK(
      varno::diff_databases(old_db, new_db, varno::fuzz::sink(), false, counts, refusal));
  VARNO_FUZZ_CHECK(counts.records == records && !counts.differ());
  std::fclose(a);
  std::fclose(b);
  return 0;
}
