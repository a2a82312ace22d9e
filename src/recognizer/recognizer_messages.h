// The numbered messages of the recognizer. None of them ends the run: each
// costs at most the analyses of the word being recognized.
#pragma once

#include <array>

#include "common/messages.h"

namespace varno {

inline constexpr MessageDef MSG_WORD_CHARACTER = {
    800, "Form [ %s ] contains character not in alphabet: %c"};
inline constexpr MessageDef MSG_NO_COLUMN = {
    801, "RULE %d is invalid - input %c:%c is not specified by any column"};
inline constexpr MessageDef MSG_INVALID_LEXICON = {802, "Invalid lexicon for recognizer"};
inline constexpr MessageDef MSG_EMPTY_SECTION = {803, "Lexicon section %s is empty"};
inline constexpr MessageDef MSG_NO_LEXICON = {804, "Cannot recognize forms without a lexicon"};
inline constexpr MessageDef MSG_SECTION_CYCLE = {
    805,
    "Form [ %s ] leads back to lexicon section %s without consuming input; "
    "that path is not followed"};
inline constexpr MessageDef MSG_TOO_MANY_STEPS = {
    806, "Form [ %s ] needs more than %d search steps; only the analyses found so far are kept"};

inline constexpr std::array<MessageDef, 7> RECOGNIZER_MESSAGES = {
    MSG_WORD_CHARACTER, MSG_NO_COLUMN,     MSG_INVALID_LEXICON, MSG_EMPTY_SECTION,
    MSG_NO_LEXICON,     MSG_SECTION_CYCLE, MSG_TOO_MANY_STEPS};

}  // namespace varno
