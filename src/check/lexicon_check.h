// Checks of the lexicon that loading does not make: sections and
// alternations that cannot take part in any word, repeated blocks and
// entries, cycles that consume nothing, and glosses or forms that would
// make an output record unreadable.
#pragma once

#include "check/finding.h"
#include "lexicon/language.h"

namespace varno {

// Reports, in this order: sections that no path from INITIAL reaches;
// alternations that no entry continues with; alternations naming a section
// that no LEXICON block defines, or one without entries; LEXICON blocks that open a section a
// second time in the same file with no INCLUDE between them (a section
// continued in an included file, or after one, is how INCLUDE is meant to be
// used, and is not reported); entries that
// repeat an earlier entry of their section in form, continuation and
// gloss; cycles of entries that consume no character (forms of NULL
// symbols, or of letters that may pair with the NULL surface symbol);
// glosses and forms holding `ambiguity_marker` or a control character.
// The marker is a symbol of the rules' encoding: a byte value in an 8-bit
// run, a code point in a UTF-8 run.
Findings check_lexicon(const Language& language, Symbol ambiguity_marker);

}  // namespace varno
