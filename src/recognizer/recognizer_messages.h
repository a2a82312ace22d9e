// The numbered messages of the recognizer, 800 to 806. None of them ends
// the run: each costs at most the analyses of the word being recognized.
#pragma once

#include "common/messages.h"

namespace varno {

inline constexpr MessageDef RECOGNIZER_MESSAGES[] = {
    {800, "Form [ %s ] contains character not in alphabet: %c"},
    {801, "RULE %d is invalid - input %c:%c is not specified by any column"},
    {802, "Invalid lexicon for recognizer"},
    {803, "Lexicon section %s is empty"},
    {804, "Cannot recognize forms without a lexicon"},
    {805,
     "Form [ %s ] leads back to lexicon section %s without consuming input; "
     "that path is not followed"},
    {806, "Form [ %s ] needs more than %d search steps; only the analyses found so far are kept"},
};

consteval const MessageDef& recognizer_message(int number) {
  return message_row(RECOGNIZER_MESSAGES, number);
}

}  // namespace varno
