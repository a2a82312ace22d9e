// The loader reads tokens and dispatches on the keyword that leads each
// block; a block reader returns the keyword (or the end of the file) that
// ended its block, and that is dispatched next. While an included file is
// read, its own reader is current; when it ends, reading resumes in the
// main file on the line after the one that named it.
#include "lexicon/lexicon_loader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_name.h"
#include "common/file_system.h"
#include "common/symbol.h"
#include "common/text_scan.h"
#include "common/token_reader.h"
#include "common/unicode.h"
#include "lexicon/lexicon_messages.h"

namespace varno {

namespace {

enum class Keyword { NONE, ALTERNATION, LEXICON, INCLUDE, END };

Keyword keyword_of(std::string_view token) {
  if (token == "ALTERNATION") return Keyword::ALTERNATION;
  if (token == "LEXICON") return Keyword::LEXICON;
  if (token == "INCLUDE") return Keyword::INCLUDE;
  if (token == "END") return Keyword::END;
  return Keyword::NONE;
}

// What ends a block: the end of the file, a keyword, or (at the top level
// only) some other token.
struct BlockEnd {
  std::optional<std::string_view> token;
  Keyword keyword = Keyword::NONE;
};

BlockEnd block_end(std::optional<std::string_view> token) {
  return {token, token ? keyword_of(*token) : Keyword::NONE};
}

bool is_keyword(std::optional<std::string_view> token) {
  return token && keyword_of(*token) != Keyword::NONE;
}

// The number of line feeds in `file`, read from its start and put back
// there; 0, with nothing read, when the file cannot be read again.
std::size_t line_feeds(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  std::size_t count = 0;
  std::array<char, 65536> block;
  for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), file)) != 0;) {
    // memchr is the vector search; a byte loop here cost as much as the tree.
    const char* end = block.data() + got;
    for (const char* at = block.data();
         (at = static_cast<const char*>(
              std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
      ++count;
    }
  }
  const bool back = std::fseek(file, 0, SEEK_SET) == 0;
  std::clearerr(file);
  return back ? count : 0;
}

struct SourceFile {
  SourceFile(FilePtr opened, std::string file_name, int comment_char, Encoding encoding,
             std::int32_t file_index)
      : file(std::move(opened)),
        name(std::move(file_name)),
        reader(file.get(), comment_char, encoding),
        index(file_index) {}
  FilePtr file;
  std::string name;
  TokenReader reader;
  std::int32_t index;  // in Lexicon::files
};

class LexiconLoader {
 public:
  LexiconLoader(FileSystem& files, Language& language, int comment_char, Encoding encoding,
                std::FILE* err, bool announce)
      : files_(files),
        rules_(language.rules),
        lexicon_(language.lexicon),
        comment_char_(comment_char),
        encoding_(encoding),
        err_(err),
        announce_(announce),
        is_form_symbol_(language.rules) {}

  // The whole load; false after an error (the caller empties the lexicon).
  bool load(const std::string& file_name);

 private:
  SourceFile& current() { return included_ ? *included_ : *main_; }
  TokenReader& reader() { return current().reader; }

  // A message with the line and the name of the file being read. Once a
  // line too long or invalid UTF-8 has stopped the reader, what would be
  // said about the end of the file it met gives way to ERROR 318 or 319,
  // said once. An error of an 8-bit load about UTF-8 text is followed by the
  // hint that the file looks like UTF-8.
  template <class... Args>
  void report_here(MessageKind kind, const MessageDef& def, Args... args) {
    if (reader().stopped()) {
      report_long_line();
      return;
    }
    report_message(err_, kind, def, reader().line(), current().name.c_str(), args...);
    if (kind == MessageKind::Error && encoding_ == Encoding::BYTES &&
        (reader().starts_with_bom() ||
         error_is_about_utf8(def.text, reader().physical_line(), args...)))
      write_utf8_hint(err_, current().name);
  }
  void report_long_line() {
    if (long_line_reported_) return;
    long_line_reported_ = true;
    if (reader().line_too_long()) {
      report_message(err_, MessageKind::Error, lexicon_message(318), reader().line(),
                     current().name.c_str(), static_cast<int>(MAX_LINE_BYTES));
    } else {
      report_message(err_, MessageKind::Error, lexicon_message(319), reader().line(),
                     current().name.c_str(), reader().invalid_utf8_column());
    }
  }
  template <class... Args>
  void error_here(const MessageDef& def, Args... args) {
    report_here(MessageKind::Error, def, args...);
  }
  // A message without a place, about the main file.
  void error_about_main(const MessageDef& def) {
    report_message(err_, MessageKind::Error, def, std::nullopt, nullptr, main_->name.c_str());
  }

  // The name after ALTERNATION or LEXICON; reports `missing` when there is
  // none or it is a keyword.
  std::optional<std::string_view> read_block_name(const MessageDef& missing);
  std::optional<BlockEnd> read_alternation();
  std::optional<BlockEnd> read_lexicon_section();
  std::optional<BlockEnd> read_include();
  bool read_entry(std::int32_t section, std::string_view form);

  // The place of the token read last.
  SourcePlace here() { return {current().index, reader().line()}; }
  // The entries from the next one on are read from file `index`.
  void note_entry_file(std::int32_t index) {
    lexicon_.entry_files.push_back({static_cast<std::int32_t>(lexicon_.entries.size()), index});
  }

  FileSystem& files_;
  const RuleSet& rules_;
  Lexicon& lexicon_;
  int comment_char_;
  Encoding encoding_;
  std::FILE* err_;
  bool announce_;
  std::unique_ptr<SourceFile> main_;
  std::unique_ptr<SourceFile> included_;
  bool long_line_reported_ = false;
  // The rule set's form symbols, looked up for every letter of every form.
  FormSymbolTest is_form_symbol_;
  SymbolString letters_;  // the letters of the form being read
  NfcBuffer nfc_work_;
  // The continuation found last: entries of a section mostly share one, and
  // an alternation keeps its index once it has one.
  std::string last_continuation_;
  std::int32_t last_alternation_ = NO_ALTERNATION;
  // By section, its entries read so far, in file order; in a UTF-8 run also
  // the letters of their forms end to end and each form's number of letters
  // (an 8-bit form's letters are its bytes, widened when it is filed).
  struct SectionForms {
    std::vector<std::int32_t> entries;
    SymbolString letters;
    std::vector<std::size_t> lengths;
  };
  std::vector<SectionForms> section_forms_;
  // The letters of each entry of `read`, in its order, into `forms`; an
  // 8-bit run's are widened into `widened`, which one section after another
  // reuses, so that only the largest section's letters take fresh memory.
  void view_forms(SectionForms& read, SymbolString& widened, std::vector<SymbolView>& forms) const;
};

bool LexiconLoader::load(const std::string& file_name) {
  FilePtr file = open_grammar_file(files_, file_name);
  if (!file) {
    report_message(err_, MessageKind::Error, lexicon_message(300), std::nullopt, nullptr,
                   file_name.c_str());
    return false;
  }
  if (announce_) std::fprintf(err_, "Lexicon being loaded from %s\n", file_name.c_str());
  // An entry takes a line at least: room for them all at once keeps a large
  // lexicon from being copied as it grows.
  lexicon_.entries.reserve(line_feeds(file.get()) + 1);
  main_ = std::make_unique<SourceFile>(std::move(file), file_name, comment_char_, encoding_, 0);
  lexicon_.files.push_back(file_name);
  lexicon_.file_ends.emplace_back();

  BlockEnd next = block_end(reader().next_token());
  for (;;) {
    if (next.keyword == Keyword::NONE && next.token) {
      error_here(lexicon_message(317), std::string(*next.token).c_str());
      return false;
    }
    if (next.keyword == Keyword::END || !next.token) {
      if (reader().stopped()) {
        report_long_line();
        return false;
      }
      if (next.token) {
        lexicon_.file_ends[static_cast<std::size_t>(current().index)] =
            reader().place_after(*next.token);
      }
      if (!included_) break;
      // The included file is done: the main file goes on with the line
      // after the one that named it.
      included_.reset();
      note_entry_file(main_->index);
      main_->reader.rest_of_line();
      next = block_end(reader().next_token());
      continue;
    }
    std::optional<BlockEnd> ended;
    if (next.keyword == Keyword::ALTERNATION) {
      ended = read_alternation();
    } else if (next.keyword == Keyword::LEXICON) {
      ended = read_lexicon_section();
    } else {
      ended = read_include();
    }
    if (!ended) return false;
    next = *ended;
  }

  if (lexicon_.alternations.empty() && lexicon_.sections.empty()) {
    error_about_main(lexicon_message(301));
    return false;
  }
  if (lexicon_.sections.empty()) {
    error_about_main(lexicon_message(305));
    return false;
  }
  // A tree made at once from all of its forms costs a fraction of one grown
  // form by form and trimmed afterwards.
  std::vector<SymbolView> forms;
  SymbolString widened;
  for (std::size_t section = 0; section < section_forms_.size(); ++section) {
    SectionForms& read = section_forms_[section];
    if (read.entries.empty()) continue;
    view_forms(read, widened, forms);
    file_entries(lexicon_, static_cast<std::int32_t>(section), read.entries, forms);
    read = SectionForms{};
  }
  trim_lexicon(lexicon_);
  lexicon_.initial_section = find_section(lexicon_, "INITIAL");
  if (lexicon_.initial_section == NO_SECTION) {
    report_message(err_, MessageKind::Error, lexicon_message(313), std::nullopt, nullptr);
    return false;
  }
  return true;
}

std::optional<BlockEnd> LexiconLoader::read_include() {
  if (included_) {
    error_here(lexicon_message(314));
    return std::nullopt;
  }
  const std::optional<std::string_view> token = reader().next_token();
  if (!token) {
    error_here(lexicon_message(315));
    return std::nullopt;
  }
  const std::string name = *make_file_name(std::string(*token), std::nullopt, ".lex");
  FilePtr file = open_grammar_file(files_, name);
  if (!file) {
    error_here(lexicon_message(316), name.c_str());
    return std::nullopt;
  }
  const auto index = static_cast<std::int32_t>(lexicon_.files.size());
  lexicon_.files.push_back(name);
  lexicon_.file_ends.emplace_back();
  included_ = std::make_unique<SourceFile>(std::move(file), name, comment_char_, encoding_, index);
  note_entry_file(index);
  return block_end(reader().next_token());
}

std::optional<std::string_view> LexiconLoader::read_block_name(const MessageDef& missing) {
  const std::optional<std::string_view> name = reader().next_token();
  if (name && !is_keyword(name)) return name;
  error_here(missing);
  return std::nullopt;
}

std::optional<BlockEnd> LexiconLoader::read_alternation() {
  const std::optional<std::string_view> name = read_block_name(lexicon_message(302));
  if (!name) return std::nullopt;
  std::int32_t alternation = find_alternation(lexicon_, *name);
  if (alternation != NO_ALTERNATION) {
    report_message(err_, MessageKind::Warning, lexicon_message(304), std::nullopt,
                   current().name.c_str(), lexicon_.alternations[alternation].name.c_str());
  } else {
    alternation = add_alternation(lexicon_, *name);
    lexicon_.alternations[alternation].place = here();
  }
  std::optional<std::string_view> token = reader().next_token();
  for (; token && !is_keyword(token); token = reader().next_token()) {
    const std::int32_t section = add_section(lexicon_, *token);
    lexicon_.alternations[alternation].member_sections.push_back(section);
  }
  Alternation& read = lexicon_.alternations[alternation];
  if (read.member_sections.empty()) {
    report_here(MessageKind::Warning, lexicon_message(303), read.name.c_str());
  } else {
    read.member_sections.shrink_to_fit();
  }
  return block_end(token);
}

std::optional<BlockEnd> LexiconLoader::read_lexicon_section() {
  const std::optional<std::string_view> name = read_block_name(lexicon_message(306));
  if (!name) return std::nullopt;
  std::int32_t section = find_section(lexicon_, *name);
  if (section == NO_SECTION) {
    if (*name != "INITIAL") {
      report_here(MessageKind::Warning, lexicon_message(307), std::string(*name).c_str());
    }
    section = add_section(lexicon_, *name);
  }
  lexicon_.sections[section].blocks.push_back(
      {here(), static_cast<std::int32_t>(lexicon_.files.size())});
  for (;;) {
    const std::optional<std::string_view> form = reader().next_token();
    if (!form || is_keyword(form)) return block_end(form);
    if (!read_entry(section, *form)) return std::nullopt;
  }
}

void LexiconLoader::view_forms(SectionForms& read, SymbolString& widened,
                               std::vector<SymbolView>& forms) const {
  forms.clear();
  forms.reserve(read.entries.size());
  if (rules_.encoding == Encoding::BYTES) {
    // Widened into room sized once: a byte is one letter.
    std::size_t total = 0;
    for (const std::int32_t e : read.entries) total += lexicon_.entries[e].form.size();
    widened.assign(total, 0);
    std::size_t at = 0;
    for (const std::int32_t e : read.entries) {
      const std::size_t from = at;
      for (const char c : lexicon_.entries[e].form) widened[at++] = static_cast<unsigned char>(c);
      forms.emplace_back(widened.data() + from, at - from);
    }
    return;
  }
  const Symbol* at = read.letters.data();
  for (const std::size_t length : read.lengths) {
    forms.emplace_back(at, length);
    at += length;
  }
}

bool LexiconLoader::read_entry(std::int32_t section, std::string_view form_token) {
  // The test stays in the loop; only a failure calls out.
  const auto refuse = [this](Symbol c) {
    error_here(lexicon_message(312), rules_.message_text(c));
    return false;
  };
  // A byte is its own symbol: only a UTF-8 form needs decoding, once for
  // the look at its normal form, its letters and its place in the tree.
  std::string_view form_text = form_token;
  if (rules_.encoding == Encoding::BYTES) {
    for (const char byte : form_text) {
      const Symbol c = static_cast<unsigned char>(byte);
      if (!is_form_symbol_(c)) return refuse(c);
    }
  } else {
    decode_symbols(form_text, rules_.encoding, letters_);
    // A UTF-8 form is kept in NFC, as words are analysed.
    if (!nfc_quick_check(letters_)) {
      form_text = rules_.normalized(form_token, nfc_work_);
      if (form_text.data() != form_token.data())
        decode_symbols(form_text, rules_.encoding, letters_);
    }
    for (const Symbol c : letters_) {
      if (!is_form_symbol_(c)) return refuse(c);
    }
  }
  // The views point into the reader's line, which the next line replaces.
  std::string form(form_text);
  const std::optional<std::string_view> continuation = reader().next_on_line();
  if (!continuation || is_keyword(continuation)) {
    error_here(lexicon_message(308), form.c_str());
    return false;
  }
  std::int32_t alternation = last_alternation_;
  if (alternation == NO_ALTERNATION || *continuation != last_continuation_) {
    alternation = find_alternation(lexicon_, *continuation);
    if (alternation != NO_ALTERNATION) {
      last_continuation_ = *continuation;
      last_alternation_ = alternation;
    }
  }
  if (alternation == NO_ALTERNATION &&
      !(rules_.boundary_symbol != 0 &&
        rules_.single_symbol(*continuation) == rules_.boundary_symbol)) {
    error_here(lexicon_message(309), std::string(*continuation).c_str(), form.c_str());
    return false;
  }
  const std::string_view field = skip_white(reader().rest_of_line().value_or(std::string_view()));
  if (field.empty()) {
    error_here(lexicon_message(310), form.c_str());
    return false;
  }
  // The delimiter is one character, in a UTF-8 run all of its bytes.
  // A one-byte delimiter, as every delimiter of an 8-bit run, is looked for
  // as a byte: the search for a string cost a lexicon's load 3%.
  const std::string_view delimiter =
      encoding_ == Encoding::BYTES ? field.substr(0, 1) : first_character(field, encoding_);
  const std::size_t close = delimiter.size() == 1 ? field.find(delimiter.front(), 1)
                                                  : field.find(delimiter, delimiter.size());
  if (close == std::string_view::npos) {
    error_here(lexicon_message(311), std::string(field).c_str(), form.c_str());
    return false;
  }
  // Filed in the section's tree when the whole file is read.
  if (section_forms_.size() <= static_cast<std::size_t>(section)) {
    section_forms_.resize(static_cast<std::size_t>(section) + 1);
  }
  SectionForms& read = section_forms_[static_cast<std::size_t>(section)];
  read.entries.push_back(static_cast<std::int32_t>(lexicon_.entries.size()));
  if (rules_.encoding != Encoding::BYTES) {
    read.letters.append(letters_);
    read.lengths.push_back(letters_.size());
  }
  lexicon_.entries.push_back(LexiconEntry{
      NO_ENTRY, alternation, std::string(field.substr(delimiter.size(), close - delimiter.size())),
      NO_ENTRY, reader().line(), std::move(form)});
  return true;
}

}  // namespace

bool load_lexicon(FileSystem& files, const std::string& file_name, Language& language,
                  int comment_char, std::FILE* err, bool announce, Encoding encoding) {
  language.lexicon = Lexicon{};
  LexiconLoader loader(files, language, comment_char, encoding, err, announce);
  if (loader.load(file_name)) return true;
  // The loader's files close as it goes; what it built goes with them.
  language.lexicon = Lexicon{};
  return false;
}

bool load_lexicon(const std::string& file_name, Language& language, int comment_char,
                  std::FILE* err, bool announce, Encoding encoding) {
  RealFileSystem files;
  return load_lexicon(files, file_name, language, comment_char, err, announce, encoding);
}

}  // namespace varno
