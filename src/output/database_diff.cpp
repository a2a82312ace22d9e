// Both databases are read in step, and only the records that differ are
// kept, so that memory follows the size of the change rather than of the
// corpus; nothing is written until both have been read to their ends,
// because a mismatch found late must refuse the whole comparison.
#include "output/database_diff.h"

#include <vector>

namespace varno {

namespace {

// Owns both records, since the reading loop reuses its own two for the next pair. `number` counts
// from 1.
struct Difference {
  long long number;
  DatabaseRecord old_record;
  DatabaseRecord new_record;
};

// Returns false in every case, so that a caller can fill in the refusal and leave in one
// statement.
bool refuse(DiffRefusal& refusal, int file, int line, std::string text) {
  refusal = {file, line, std::move(text)};
  return false;
}

// The text around the words must be the same; so must the words where both
// records hold them.
std::string text_mismatch(const DatabaseRecord& a, const DatabaseRecord& b) {
  if (a.format_text != b.format_text) return "format text";
  if (a.trailing_text != b.trailing_text) return "trailing text";
  if (a.has_word() != b.has_word()) return "word";
  // A failed record counts as holding its word even without a word field. Only an analysed record
  // lacking that field makes the words incomparable, and then the pair passes on its other texts.
  const bool both_hold_word = (a.word || !a.analysed()) && (b.word || !b.analysed());
  if (both_hold_word && a.shown_word() != b.shown_word()) return "word";
  return {};
}

void write_record(std::FILE* out, const Difference& d, bool tsv) {
  const DatabaseRecord& o = d.old_record;
  const DatabaseRecord& n = d.new_record;
  // The old record's word is preferred; the new one's stands in when the old shows none.
  const std::string_view word = o.shown_word().empty() ? n.shown_word() : o.shown_word();
  if (tsv) {
    // The word is a view with no terminating null to rely on, hence the explicit length. Adding 3
    // skips the marker that leads each line; a decomposition line may be empty, so it is tested
    // first and leaves an empty column, keeping six columns in every row.
    std::fprintf(out, "%lld\t%.*s\t%s\t%s\t%s\t%s\n", d.number, static_cast<int>(word.size()),
                 word.data(), o.analysis_line.c_str() + 3,
                 o.decomposition_line.empty() ? "" : o.decomposition_line.c_str() + 3,
                 n.analysis_line.c_str() + 3,
                 n.decomposition_line.empty() ? "" : n.decomposition_line.c_str() + 3);
    return;
  }
  std::fprintf(out, "record %lld", d.number);
  if (!word.empty()) std::fprintf(out, " (%.*s)", static_cast<int>(word.size()), word.data());
  std::fputc('\n', out);
  for (const auto& [lead, record] : {std::pair{"<", &o}, std::pair{">", &n}}) {
    std::fprintf(out, "%s %s\n", lead, record->analysis_line.c_str());
    if (!record->decomposition_line.empty())
      std::fprintf(out, "%s %s\n", lead, record->decomposition_line.c_str());
  }
}

}  // namespace

// Takes one record from each database per pass, so a record is only ever compared with the one at
// the same position. Nothing is realigned: a record inserted in one database ends in a refusal, at
// the first text that differs or at the surplus record at the end.
bool diff_databases(DatabaseReader& old_db, DatabaseReader& new_db, std::FILE* out, bool tsv,
                    DiffCounts& counts, DiffRefusal& refusal) {
  counts = DiffCounts{};
  std::vector<Difference> differences;
  DatabaseRecord o;
  DatabaseRecord n;
  for (;;) {
    const DatabaseReader::Status os = old_db.next(o);
    // The old database is checked before the new one is read, so when both break at the same
    // position the old one is reported.
    if (os == DatabaseReader::Status::BROKEN)
      return refuse(refusal, 0, old_db.error_line(), old_db.error());
    const DatabaseReader::Status ns = new_db.next(n);
    if (ns == DatabaseReader::Status::BROKEN)
      return refuse(refusal, 1, new_db.error_line(), new_db.error());
    if (os == DatabaseReader::Status::END && ns == DatabaseReader::Status::END) break;
    // Just one database has ended here, and the count of pairs so far is its full size. If the old
    // one ends after 5 records, the refusal points at the new one's sixth and says 5 in the other.
    if (os == DatabaseReader::Status::END) {
      return refuse(refusal, 1, n.line,
                    "the databases are not of the same text: this one has more records (" +
                        std::to_string(counts.records) + " in the other)");
    }
    if (ns == DatabaseReader::Status::END) {
      return refuse(refusal, 0, o.line,
                    "the databases are not of the same text: this one has more records (" +
                        std::to_string(counts.records) + " in the other)");
    }
    // Counted before the comparison, so that messages and kept differences number the first record
    // 1.
    ++counts.records;
    if (const std::string what = text_mismatch(o, n); !what.empty()) {
      return refuse(refusal, 1, n.line,
                    "the databases are not of the same text: record " +
                        std::to_string(counts.records) + " has another " + what + " than on line " +
                        std::to_string(o.line) + " of the other");
    }
    if (o.analyses == n.analyses && o.decompositions == n.decompositions) continue;
    if (!o.analysed()) {
      ++counts.newly_analysed;
    } else if (!n.analysed()) {
      ++counts.newly_failed;
    } else {
      ++counts.changed;
    }
    // Moving is fine because neither record is looked at again before the next read fills it.
    differences.push_back({counts.records, std::move(o), std::move(n)});
  }

  for (const Difference& d : differences) write_record(out, d, tsv);
  const char* format = tsv ? "%s\t%lld\n" : "%-16s %9lld\n";
  std::fprintf(out, format, tsv ? "records" : "records:", counts.records);
  std::fprintf(out, format, tsv ? "newly_analysed" : "newly analysed:", counts.newly_analysed);
  std::fprintf(out, format, tsv ? "newly_failed" : "newly failed:", counts.newly_failed);
  std::fprintf(out, format, tsv ? "changed" : "changed:", counts.changed);
  // True means that the comparison ran to its end, not that the databases agree; counts.differ()
  // tells that.
  return true;
}

}  // namespace varno
