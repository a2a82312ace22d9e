// The text-input settings: which characters form words, the extra
// lower/upper-case pairs, the format marker and bar codes, which marked fields
// are analysed, and the changes applied to every word before it is analysed.
//
// They are read once from the text-input control file (a marked-field file
// of one record) before the first word, and only read afterwards. A run that
// reads no such file works with the defaults below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/change.h"
#include "changes/string_class.h"
#include "common/encoding.h"
#include "common/file_opener.h"
#include "common/file_system.h"
#include "common/record_reader.h"
#include "textin/case_pairs.h"

namespace varno {

// At most this many bar-code letters.
inline constexpr std::size_t MAX_BAR_CODES = 255;

struct TextControl {
  // The run's encoding, set before the file is loaded; the loader and the
  // word reader read in it.
  Encoding encoding = Encoding::BYTES;
  // In a UTF-8 run every letter and combining mark forms words, and this
  // holds the characters added to them (in UTF-8).
  std::string word_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The accepted \luwfc pairs: special_upper[i] is the capital of
  // special_lower[i]. Equal lengths (in characters, for UTF-8); empty when
  // there are none.
  std::string special_lower;
  std::string special_upper;
  bool note_capitals = true;
  bool mark_internal_caps = true;
  // A byte value, or in a UTF-8 run a character.
  char32_t format_marker = '\\';    // 0: no format markers
  char32_t bar_char = '|';          // 0: no bar codes
  std::string bar_codes = "bcdef";  // in UTF-8, the characters' bytes in order
  char32_t ambiguity_marker = '%';
  char32_t decomposition_separator = '-';  // stored only; nothing consults it
  // Markers with their backslash ("\\v"); at most one of the lists is
  // non-empty. Compared by exact equality.
  std::vector<std::string> include_markers;
  std::vector<std::string> exclude_markers;
  ChangeList text_changes;  // in file order; they refer into the run's classes
};

// The ambiguity marker as the bytes that the database holds.
inline std::string ambiguity_marker_text(const TextControl& control) {
  return character_text(control.ambiguity_marker, control.encoding);
}

// Where the loader writes: notices ("\nSETUP TEXT: ", "\nWarning: " and the
// change and class notices) and the listings of the word-formation
// characters and case pairs. The program passes standard output and
// standard error; a null `listing` leaves the listings out.
struct TextControlStreams {
  std::FILE* notices;
  std::FILE* listing;
};

// Reads the text-input control file `name` into `control`; its \scl fields
// join `classes`. "-" opens no file and lists the defaults. The file is
// opened with ufopen (mode "r"), which may ask on the console for another
// name, also for a folder or a device. False when ufopen gave up (no answer
// could be read; its message is written), when a line is longer than
// MAX_LINE_BYTES ("\nVARNO: Line %d of %s is longer than %d bytes\n" on
// the listing stream), or when a UTF-8 run's file holds invalid UTF-8
// ("\nVARNO: Invalid UTF-8 on line %d of %s\n" on the listing stream); the
// caller then ends the run. A UTF-8 run passes over a byte-order mark at
// the start of the file. A file without a record
// leaves the defaults, without a listing.
// Every name tried is opened through `files`.
[[nodiscard]] bool load_text_control(FileSystem& files, const std::string& name, int comment_char,
                                     TextControl& control, StringClassList& classes,
                                     FileDialogue& dialogue, const TextControlStreams& streams);
// The same on the system's own files.
[[nodiscard]] bool load_text_control(const std::string& name, int comment_char,
                                     TextControl& control, StringClassList& classes,
                                     FileDialogue& dialogue, const TextControlStreams& streams);

// Applies the fields of one record, in file order, to `control` (which
// starts from the defaults for the fields a record can set), writes the
// notices and listings, and freezes the settings.
void set_up_text_control(std::span<const RecordField> fields, TextControl& control,
                         StringClassList& classes, const TextControlStreams& streams);

// Adds to `list` every white-space separated token of `text` that begins
// with a backslash; other tokens are passed over silently.
void add_markers(std::string_view text, std::vector<std::string>& list);

// Writes "\n\tUsing the following as word-formation characters:\n\t", each
// character (control characters as <CTRL/x>, <space>, <delete>), and "\n".
void list_word_chars(std::string_view word_chars, std::FILE* out);
// The listing of a UTF-8 run: "all letters and combining marks", then " and "
// with the additions of `additions` that are neither.
void list_word_chars_utf8(std::string_view additions, std::FILE* out);

}  // namespace varno
