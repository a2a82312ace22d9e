// Comparing two output databases of the same text, made by two versions of
// a grammar: which records' analyses or decompositions changed.
#pragma once

#include <cstdio>
#include <string>

#include "output/database_reader.h"

namespace varno {

struct DiffCounts {
  long long records = 0;
  long long newly_analysed = 0;
  long long newly_failed = 0;
  long long changed = 0;  // analysed in both, with other analyses or decompositions
  bool differ() const { return newly_analysed + newly_failed + changed > 0; }
};

// Where a comparison stopped: one of the databases is broken, or the two are
// not of the same text. `file` is 0 for the old database, 1 for the new one.
struct DiffRefusal {
  int file = 0;
  int line = 0;
  std::string text;
};

// Reads both databases through and, when they hold the same text (as many
// records, with the same format and trailing texts, and the same words
// where both hold them), writes every record that differs to `out`: its
// number and word, then the old and the new \a and \d lines led by "<" and
// ">" (or, with `tsv`, one tab-separated line per record), and after them
// the counts. Returns false, with nothing written, when a database is broken
// or the texts differ; `refusal` then says where.
bool diff_databases(DatabaseReader& old_db, DatabaseReader& new_db, std::FILE* out, bool tsv,
                    DiffCounts& counts, DiffRefusal& refusal);

}  // namespace varno
