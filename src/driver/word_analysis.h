// The steps of the word loop between the recognizer and the output: a
// word's results (free of repeats) become its analyses and decompositions,
// and the analysis and decomposition changes rewrite them. The word loop
// and the look-up tool share them, so that a word looked up gets exactly
// the analyses it gets in a text.
#pragma once

#include <cstdio>

#include "changes/change.h"
#include "driver/run_settings.h"
#include "recognizer/recognition_result.h"
#include "textin/word_record.h"

namespace varno {

// Moves the results' glosses into the record's analyses and their lexical
// forms into its decompositions, in order.
void take_results(RecognitionResults& results, WordRecord& record);

// The other way, once the record is written: its analyses and
// decompositions go back into `results`, so that their storage holds the
// next word's results (a result cache fills them by assignment) and the
// record's clearing frees nothing. What `results` held is lost.
void give_back_results(WordRecord& record, RecognitionResults& results);

// Rewrites every analysis with the analysis changes and every decomposition
// with the decomposition changes of `settings`; a string may grow to at most
// twice its length. Notices go to `notices`.
void apply_result_changes(WordRecord& record, const RunSettings& settings, ChangeScratch& scratch,
                          std::FILE* notices);

}  // namespace varno
