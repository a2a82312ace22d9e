// The lexicon paths whose glosses join to a given analysis: from INITIAL
// through the sections that continuation classes name, to an entry whose
// continuation is BOUNDARY, the entries' glosses concatenated in path order
// (as the recognizer joins them) equal to the analysis. Each path gives a
// lexical form, its entries' forms joined, which generation turns into the
// surface forms of that analysis: a paradigm.
//
// Entries are tried in file order, the members of a continuation class in
// member order. A section entered again at the same place in the analysis,
// with nothing of it consumed since it was last entered on the path, is not
// followed: entries with empty glosses could otherwise loop for ever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/lexicon.h"

namespace varno {

class GlossPaths {
 public:
  // `lexicon` must outlive this and not change.
  explicit GlossPaths(const Lexicon& lexicon);

  // Fills `forms` (cleared first) with the lexical form of every path whose
  // glosses join to `analysis`, in the order found, with every `null_text`
  // (the NULL symbol's text, when not empty) taken out and repeats dropped.
  void find(std::string_view analysis, std::string_view null_text, std::vector<std::string>& forms);

  // The entries of section `section`, in file order.
  const std::vector<std::int32_t>& entries_of(std::int32_t section) const {
    return entries_[static_cast<std::size_t>(section)];
  }

 private:
  struct Entered {
    std::int32_t section;
    std::size_t at;  // gloss characters consumed when it was entered
  };

  void walk(std::int32_t section, std::size_t at);

  const Lexicon& lexicon_;
  std::vector<std::vector<std::int32_t>> entries_;  // per section

  // Per call of find.
  std::string_view analysis_;
  std::string null_text_;
  std::string form_;
  std::vector<Entered> entered_;
  std::vector<std::string>* forms_ = nullptr;
};

}  // namespace varno
