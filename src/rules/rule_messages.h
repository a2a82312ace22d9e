// The numbered messages of the rules file, 200 to 245.
#pragma once

#include "common/messages.h"

namespace varno {

// Pairs each message number with a printf-style format that the rule reader and the feasible-pair
// checks fill in. Callers name a message by number through rule_message and pass the arguments
// separately, so a change to the order or type of a format's conversions has to be matched at
// every call using that number. For 241 the arguments run: rule number, rule name, the pair's two
// symbols, then number, lexical header and surface header of the left column and of the right one.
// The callers fill %c with the text of a symbol, which may take several bytes in UTF-8, not with a
// plain char.
inline constexpr MessageDef RULE_MESSAGES[] = {
    {200, "Rules file could not be opened: %s"},
    {201, "Unexpected end of rules file: %s"},
    {202, "Expected ALPHABET keyword"},
    {203, "Alphabet contains no members"},
    {204, "Too many characters in the alphabet"},
    {205, "Character is already in the alphabet: %c"},
    {206, "No value given for NULL keyword"},
    {207, "Value given for NULL symbol was already declared as alphabetic: %c"},
    {208, "The NULL symbol has already been defined"},
    {209, "Value given for NULL symbol was already declared for ANY"},
    {210, "Value given for NULL symbol was already declared for BOUNDARY"},
    {211, "No value given for ANY keyword"},
    {212, "Value given for ANY symbol was already declared as alphabetic: %c"},
    {213, "The ANY symbol has already been defined"},
    {214, "Value given for ANY symbol was already declared for NULL"},
    {215, "Value given for ANY symbol was already declared for BOUNDARY"},
    {216, "No value given for BOUNDARY keyword"},
    {217, "Value given for BOUNDARY symbol was already declared as alphabetic: %c"},
    {218, "The BOUNDARY symbol has already been defined"},
    {219, "Value given for BOUNDARY symbol was already declared for NULL"},
    {220, "Value given for BOUNDARY symbol was already declared for ANY"},
    {221, "Subset name not given"},
    {222, "Subset name %s is not unique"},
    {223, "Subset %s contains no members"},
    {224, "Subset %s contains a nonalphabetic character: %c"},
    {225, "Subset %s already contains %c"},
    {226, "Invalid keyword: %s"},
    {227, "ANY symbol not defined"},
    {228, "NULL symbol not defined"},
    {229, "BOUNDARY symbol not defined"},
    {230, "Missing closing delimiter for the name of a rule: %s"},
    {231, "Invalid number of rows: %s"},
    {232, "Invalid number of columns: %s"},
    {233, "Invalid state number: %s"},
    {234, "Expected final (:) or nonfinal (.) state indicator: %c"},
    {235, "State table entry out of range: %s"},
    {236, "Lexical character not in alphabet: %s"},
    {237, "Surface character not in alphabet: %s"},
    {238, "Nonnumeric character in state table: %c"},
    {239, "Rule number %d, column %d pairs a BOUNDARY symbol with something else: %s:%s"},
    {240, "No feasible pairs for this set of rules"},
    {241, "RULE %d (%s) - %c:%c specified by both columns %d (%s:%s) and %d (%s:%s)"},
    {242, "RULE %d (%s) - %c:%c not specified by any column"},
    {243, "Rule number %d, column %d pairs two NULL symbols: %s:%s"},
    {244, "Line longer than %d bytes"},
    {245, "Invalid UTF-8 at column %d"},
};

// Being consteval, it looks the number up during compilation, so the argument must be a constant;
// code that picks a message at run time chooses between separate calls, as check_columns does for
// 239 and 243. The result refers to a row of the static table, so its address may be kept.
consteval const MessageDef& rule_message(int number) { return message_row(RULE_MESSAGES, number); }

}  // namespace varno
