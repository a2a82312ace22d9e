// Loading the lexicon file into the lexicon part of a Language record.
//
// The file is a sequence of blocks, each led by ALTERNATION, LEXICON or
// INCLUDE; END or the end of the file ends it. An INCLUDE reads one more
// file in its place (one level only); a name whose part after the last '/'
// or '\' has no '.' gets ".lex". Forms are checked against the rule set's
// alphabet and NULL symbol, so the rules must be loaded first.
#pragma once

#include <cstdio>
#include <string>

#include "common/file_system.h"
#include "common/messages.h"
#include "lexicon/language.h"

namespace varno {

// The numbered messages of the lexicon loader, 300 to 318 in order.
inline constexpr MessageDef LEXICON_MESSAGES[] = {
    {300, "Lexicon file could not be opened: %s"},
    {301, "No data in lexicon file %s"},
    {302, "Missing alternation name"},
    {303, "Empty alternation definition: %s"},
    {304, "Adding to existing alternation %s"},
    {305, "No lexicon sections in lexicon file %s"},
    {306, "Missing lexicon name"},
    {307, "Lexicon section %s is not listed as a member of any alternations"},
    {308, "Expected continuation class or BOUNDARY symbol for %s"},
    {309, "Invalid continuation class %s for %s"},
    {310, "Expected gloss element for %s"},
    {311, "Invalid gloss element %s for %s"},
    {312, "Form contains character not in alphabet: %c"},
    {313, "INITIAL lexicon not found"},
    {314, "Cannot nest lexicon INCLUDE files"},
    {315, "Missing INCLUDE filename"},
    {316, "Lexicon INCLUDE file could not be opened: %s"},
    {317, "Invalid lexicon file keyword: %s"},
    {318, "Line longer than %d bytes"},
};

// Loads `file_name` into language.lexicon, reading tokens with
// `comment_char` (a byte value; anything else means no comment character).
// Writes every numbered message and, when `announce`, "Lexicon being
// loaded from ..." to `err`. Returns 0 when the lexicon was loaded; -1 otherwise, with every
// file it opened closed and the lexicon empty.
// Every file is opened through `files`; a folder or a device is refused like
// a file that cannot be opened.
int load_lexicon(FileSystem& files, const std::string& file_name, Language& language,
                 int comment_char, std::FILE* err, bool announce = true);
// The same on the system's own files.
int load_lexicon(const std::string& file_name, Language& language, int comment_char,
                 std::FILE* err, bool announce = true);

}  // namespace varno
