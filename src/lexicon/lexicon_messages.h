// The numbered messages of the lexicon file and its included files, 300
// to 319.
#pragma once

#include "common/messages.h"

namespace varno {

// A table of printf-style texts, from which the loader picks a row by number and hands it to its
// reporting functions together with the values to fill in. The conversions in a text therefore fix
// the order and types of the arguments at each call: 309 takes the continuation and then the form,
// both as C strings.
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
    {319, "Invalid UTF-8 at column %d"},
};

// Being consteval, this accepts only a constant number, so the row is picked while compiling and
// nothing is searched at run time.
consteval const MessageDef& lexicon_message(int number) {
  return message_row(LEXICON_MESSAGES, number);
}

}  // namespace varno
