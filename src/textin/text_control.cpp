/*
 * Turns the fields of the text-input control file into a TextControl and a list of string classes.
 * load_text_control opens the file, reads one coded record and rejects lines the reader could not
 * take before passing the fields on. set_up_text_control then goes through the fields in order,
 * switching on their one-letter codes, with small helpers holding the rules for repeated and empty
 * fields. Faulty fields lead to notices and do not stop the set-up. Word-formation characters, bar
 * codes and case pairs are gathered in locals and stored at the end, after the notices are flushed
 * and the word characters listed.
 */
#include "textin/text_control.h"

#include "common/notices.h"
#include "common/text_scan.h"
#include "common/unicode.h"
#include "common/utf8.h"

namespace varno {
namespace {

void notice(std::FILE* out, NoticeFormat<> format) {
  report_notice(out, NoticeArea::SetupText, format);
}

// The characters of a \wfc field of a UTF-8 run, each once.
void add_word_chars_utf8(std::string_view text, std::string& word_chars) {
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar d = decode_char(text, i);
    const std::string_view bytes = text.substr(i, d.length);
    i += d.length;
    if (d.code == 0 || (d.code < 128 && is_white(static_cast<char>(d.code)))) continue;
    // Searching for the bytes is a test for the whole character, because in valid UTF-8 one
    // character's sequence never begins inside another's.
    if (word_chars.find(bytes) == std::string::npos) word_chars.append(bytes);
  }
}

// A \format or \barchar field: only the first one counts, and an empty
// one switches the character off (0).
void set_char_once(std::string_view text, char32_t& target, int& seen, NoticeFormat<> seen_message,
                   bool utf8, std::FILE* out) {
  // An empty field counts as seen too, so after one that switched the character off a later field
  // cannot switch it on again.
  if (seen++ > 0) {
    notice(out, seen_message);
  } else if (text.empty()) {
    target = 0;
  } else {
    target = utf8 ? decode_char(text, 0).code : static_cast<unsigned char>(text.front());
  }
}

// An \ambig or \dsc field: only the first one counts, and an empty one
// leaves the character as it was.
void set_once(std::string_view text, char32_t& target, int& seen, Encoding encoding,
              NoticeFormat<std::string_view> empty_message, NoticeFormat<> seen_message,
              std::FILE* out) {
  // Stands before the test for a repeat, so an empty second field brings both notices. The value
  // named is the one in force at that moment.
  if (text.empty()) {
    report_notice(out, NoticeArea::SetupText, empty_message,
                  std::string_view(character_text(target, encoding)));
  }
  // An empty first field also uses up the one chance: a later field with a character is then
  // ignored.
  if (seen++ > 0) {
    notice(out, seen_message);
  } else if (!text.empty()) {
    target = encoding == Encoding::UTF8 ? decode_char(text, 0).code
                                        : static_cast<unsigned char>(text.front());
  }
}

// The markers of an \incl or \excl field, unless the other list is already
// in use.
void add_marker_field(std::string_view text, std::vector<std::string>& list,
                      const std::vector<std::string>& other, NoticeFormat<> empty_message,
                      NoticeFormat<> other_message, std::FILE* out) {
  if (text.empty()) {
    notice(out, empty_message);
  } else if (!other.empty()) {
    // Whichever list gets a marker first wins for the whole record. A field that yielded no marker
    // leaves its list empty and does not block the other kind; repeated fields of one kind add up.
    notice(out, other_message);
  } else {
    add_markers(text, list);
  }
}

}  // namespace

void add_markers(std::string_view text, std::vector<std::string>& list) {
  while (!text.empty()) {
    const std::string_view token = cut_token(text);
    // Tokens without a leading backslash are dropped silently: of \p, foo and \q, two are kept.
    // The markers are copied into strings, so the list does not depend on `text` staying alive.
    if (!token.empty() && token.front() == '\\') list.emplace_back(token);
  }
}

namespace {

void list_char(unsigned char c, std::FILE* out) {
  if (c >= 1 && c <= 31) {
    // Adding 64 gives the letter of the control key: byte 9 is shown as <CTRL/I>.
    std::fprintf(out, "<%s/%c>", "CTRL", c + 64);
  } else if (c == ' ') {
    std::fprintf(out, "<%s>", "space");
  } else if (c == 127) {
    std::fprintf(out, "<%s>", "delete");
  } else {
    std::fputc(c, out);
  }
}

}  // namespace

void list_word_chars(std::string_view word_chars, std::FILE* out) {
  std::fprintf(out, "\n\t%s\n\t", "Using the following as word-formation characters:");
  for (char ch : word_chars) list_char(static_cast<unsigned char>(ch), out);
  std::fputc('\n', out);
}

void list_word_chars_utf8(std::string_view additions, std::FILE* out) {
  std::fprintf(out, "\n\t%s\n\t%s", "Using the following as word-formation characters:",
               "all letters and combining marks");
  bool first = true;
  for (std::size_t i = 0; i < additions.size();) {
    const DecodedChar d = decode_char(additions, i);
    // Letters and marks are covered by the heading and left out here. For the additions ', é and -
    // the line ends "all letters and combining marks and '-", with " and " written once, before
    // the first character shown.
    if (!is_letter_or_mark(d.code)) {
      if (first) std::fputs(" and ", out);
      first = false;
      if (d.code < 128) {
        list_char(static_cast<unsigned char>(d.code), out);
      } else {
        std::fwrite(additions.data() + i, 1, d.length, out);
      }
    }
    i += d.length;
  }
  std::fputc('\n', out);
}

void set_up_text_control(std::span<const RecordField> fields, TextControl& control,
                         StringClassList& classes, const TextControlStreams& streams) {
  std::FILE* out = streams.notices;
  const bool utf8 = control.encoding == Encoding::UTF8;
  CasePairBuilder pairs(control.encoding);
  pairs.start_case_pairs();
  // A UTF-8 run's letters and marks are word characters of their own: the
  // string holds the additions only.
  std::string word_chars = utf8 ? std::string() : TextControl{}.word_chars;
  std::string bar_codes;
  // These lists start afresh on every call, as word_chars does from the default of a new
  // TextControl. The flags and single characters are not reset: without a field for them they keep
  // what `control` came with.
  control.text_changes.clear();
  control.include_markers.clear();
  control.exclude_markers.clear();
  // The counters are handed to the helpers by reference, so that a repeat is noticed across the
  // whole record.
  int format_seen = 0;
  int bar_seen = 0;
  int ambig_seen = 0;
  int dsc_seen = 0;

  for (const RecordField& field : fields) {
    // With leading white space gone, a field of nothing but white space counts as empty in the
    // tests below.
    const std::string_view text = skip_white(field.text);
    switch (field.code) {
      case 'A':
        if (text.empty()) notice(out, "Empty word formation character field");
        if (utf8) {
          add_word_chars_utf8(text, word_chars);
          break;
        }
        // The test for duplicates has to be made here, since append_word_char makes none while
        // there is room.
        for (char c : text)
          if (c != '\0' && !is_white(c) && word_chars.find(c) == std::string::npos)
            append_word_char(word_chars, c, out);
        break;
      case 'L':
        // Pairs go into the same word_chars as the 'A' fields, so in an 8-bit run both draw on one
        // limit, in the order of the fields.
        pairs.add_case_pairs(text, word_chars, out);
        break;
      case 'K':
        // This field and the next can only switch a feature off; their text is not looked at.
        control.mark_internal_caps = false;
        break;
      case 'f':
        control.note_capitals = false;
        break;
      case 'N':
        add_marker_field(text, control.include_markers, control.exclude_markers,
                         "Empty include field", "Ignoring include field following an exclude field",
                         out);
        break;
      case 'X':
        add_marker_field(text, control.exclude_markers, control.include_markers,
                         "Empty exclude field", "Ignoring exclude field following an include field",
                         out);
        break;
      case 'C':
        // A change that cannot be parsed is left out and the remaining fields are still handled.
        // `classes` is shared with the 'S' fields and handled in file order, so a class field
        // standing earlier has been processed by then.
        if (std::optional<Change> change = parse_change(text, classes, out, control.encoding))
          control.text_changes.push_back(std::move(*change));
        break;
      case 'S':
        define_string_class(text, classes, out);
        break;
      case 'a':
        set_char_once(text, control.format_marker, format_seen,
                      "Format field already seen - ignoring this one", utf8, out);
        break;
      case 'b':
        set_char_once(text, control.bar_char, bar_seen,
                      "Bar character field already seen - ignoring this one", utf8, out);
        break;
      case 'c':
        if (text.empty()) notice(out, "Empty bar codes field");
        // Codes from several fields add up. Repeats are stored while there is room; once the limit
        // is reached, just characters not yet held are worth a notice.
        for (char c : text) {
          if (c == '\0' || is_white(c)) continue;
          if (bar_codes.size() < MAX_BAR_CODES) {
            bar_codes.push_back(c);
          } else if (bar_codes.find(c) == std::string::npos) {
            report_notice(out, NoticeArea::SetupText, "Too many bar codes - ignoring %c", c);
          }
        }
        break;
      case 'd':
        set_once(text, control.ambiguity_marker, ambig_seen, control.encoding,
                 "Empty ambiguity marker field - using '%s'",
                 "Ambiguity marker already seen - ignoring this one", out);
        break;
      case 'e':
        set_once(text, control.decomposition_separator, dsc_seen, control.encoding,
                 "Empty decomposition separator field - using '%s'",
                 "Decomposition separator already seen - ignoring this one", out);
        break;
      default:
        break;
    }
  }

  // Pushes the notices out before the listing begins, so that they come first where both streams
  // lead to the same place.
  std::fflush(out);
  if (streams.listing) {
    if (utf8) {
      list_word_chars_utf8(word_chars, streams.listing);
    } else {
      list_word_chars(word_chars, streams.listing);
    }
  }
  // Moved only now, because the listing above still reads the local string.
  control.word_chars = std::move(word_chars);
  pairs.finish_case_pairs(control, streams.listing);
  // Without a bar code from the fields, `control` keeps the codes it had.
  if (!bar_codes.empty()) control.bar_codes = std::move(bar_codes);
}

bool load_text_control(FileSystem& files, const std::string& name, int comment_char,
                       TextControl& control, StringClassList& classes, FileDialogue& dialogue,
                       const TextControlStreams& streams) {
  // The name "-" stands for no file: the set-up runs with no fields, so the lists are emptied, the
  // default word characters are stored and the listing is still written.
  if (name == "-") {
    set_up_text_control({}, control, classes, streams);
    return true;
  }
  std::string opened = name;
  // Opening goes through `files`, so the caller's file system is used; the mode argument is
  // ignored.
  const auto open_path = [&files](const std::string& path, const char*) {
    return open_grammar_file(files, path);
  };
  FilePtr file = ufopen(opened, "r", dialogue, nullptr, open_path);
  if (!file) return false;
  RecordReader reader;
  const bool utf8 = control.encoding == Encoding::UTF8;
  reader.start_file(file.get(), comment_char, utf8, control.encoding);
  // A single record is read, so the fields that count are those of this one call.
  const CodedRecord* record = reader.read_record(TEXT_CONTROL_CODES);
  // A start-up without listings still says why it failed.
  std::FILE* failures = streams.listing ? streams.listing : streams.notices;
  // The reader's failures are looked at before the record is used, so a file broken off at a bad
  // line changes neither `control` nor `classes`.
  if (reader.long_line()) {
    report_long_line(reader.long_line(), opened, failures);
    return false;
  }
  if (utf8 && reader.invalid_utf8_line() != 0) {
    std::fprintf(failures, "\nVARNO: Invalid UTF-8 on line %d of %s\n", reader.invalid_utf8_line(),
                 opened.c_str());
    return false;
  }
  // A file that yields no record is no failure: the result is true, with `control` and `classes`
  // left as they were.
  if (record) {
    // The set-up receives a span over this vector, so it has to live until the call returns.
    const std::vector<RecordField> fields = record->fields();
    set_up_text_control(fields, control, classes, streams);
  }
  return true;
}

bool load_text_control(const std::string& name, int comment_char, TextControl& control,
                       StringClassList& classes, FileDialogue& dialogue,
                       const TextControlStreams& streams) {
  // The local file system is enough, as the file is opened and closed within the call.
  RealFileSystem files;
  return load_text_control(files, name, comment_char, control, classes, dialogue, streams);
}

}  // namespace varno
