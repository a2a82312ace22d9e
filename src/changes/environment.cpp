// Parsing and matching of environment constraints.
//
// Parsing: a small tokenizer cuts the text into constraint starts ("/" or
// "+/"), the focus "_" or "~_", "~", "#", "...", brackets, parentheses and
// strings, and closes every constraint with an end-of-constraint token of
// its own (before the next start, and once at the end of the text). Each
// side of a constraint is read by one state machine; the first error ends
// the whole parse, and the text is echoed with a mark where the tokenizer
// stood.
//
// Matching works outward from the focus: the left side from the end of the
// text before it, the right side from the start of the text after it. Each
// item takes what it matches off the near end of the context and the rest
// of the items must match what remains; a failed attempt leaves the context
// as it was. An ellipsis lets a literal retry one character further out, an
// optional item is skipped when it does not match here (but never skipped
// as an alternative once it has matched), and a negated item takes exactly
// one character that does not end (start) the way the item does.
//
// Whether items k... match depends only on k and the context's length e,
// since each side's contexts are the near-end parts of one string (the
// output so far, the text still unread). So the matcher fills a table of
// (k, e) cells, a column per length, shortest first and outermost item
// first within a column: a cell reads only item k + 1 at lengths up to e
// and, for an ellipsis, item k at e - 1. Each cell is filled once per pass,
// which keeps a pass linear in the text's length; the recursion the rules
// describe is never run, so no context, however long, deepens the stack.
#include "changes/environment.h"

#include <algorithm>
#include <utility>

#include "common/notices.h"
#include "common/text_scan.h"
#include "common/utf8.h"

namespace varno {

namespace {

enum class Token {
  Start,
  EndConstraint,
  EndText,
  Focus,
  NegatedFocus,
  Not,
  Boundary,
  Ellipsis,
  OpenBracket,
  CloseBracket,
  OpenParen,
  CloseParen,
  String,
};

class EnvTokenizer {
 public:
  EnvTokenizer(std::string_view text, bool utf8) : text_(text), utf8_(utf8) {}

  Token next();
  const std::string& string() const { return string_; }
  std::size_t position() const { return pos_; }

 private:
  enum class State { Start, Inside, StartPending, Ended };

  bool at_constraint_start() const {
    return text_[pos_] == '/' ||
           (text_[pos_] == '+' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/');
  }
  bool at_ellipsis() const { return text_.substr(pos_, 3) == "..."; }
  Token read_string();
  // The byte length of the character at `pos`.
  std::size_t char_length(std::size_t pos) const {
    return utf8_ ? decode_char(text_, pos).length : 1;
  }

  std::string_view text_;
  bool utf8_;
  std::size_t pos_ = 0;
  State state_ = State::Start;
  std::string string_;
};

Token EnvTokenizer::next() {
  if (state_ == State::StartPending) {
    state_ = State::Inside;
    return Token::Start;
  }
  if (state_ == State::Ended) return Token::EndText;
  while (pos_ < text_.size() && is_white(text_[pos_])) ++pos_;
  if (pos_ == text_.size()) {
    state_ = State::Ended;
    return Token::EndConstraint;
  }
  if (at_constraint_start()) {
    pos_ += text_[pos_] == '+' ? 2 : 1;
    if (state_ == State::Start) {
      state_ = State::Inside;
      return Token::Start;
    }
    state_ = State::StartPending;
    return Token::EndConstraint;
  }
  state_ = State::Inside;
  if (text_.substr(pos_, 2) == "~_") {
    pos_ += 2;
    return Token::NegatedFocus;
  }
  static constexpr std::pair<char, Token> SINGLE[] = {
      {'_', Token::Focus},       {'~', Token::Not},          {'#', Token::Boundary},
      {'[', Token::OpenBracket}, {']', Token::CloseBracket}, {'(', Token::OpenParen},
      {')', Token::CloseParen},
  };
  for (const auto& [c, token] : SINGLE) {
    if (text_[pos_] == c) {
      ++pos_;
      return token;
    }
  }
  if (at_ellipsis()) {
    pos_ += 3;
    return Token::Ellipsis;
  }
  return read_string();
}

Token EnvTokenizer::read_string() {
  static constexpr std::string_view SPECIAL = "/~_#[]()";
  string_.clear();
  std::size_t chars = 0;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (is_white(c) || SPECIAL.find(c) != std::string_view::npos) break;
    if ((c == '+' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') ||
        (c == '.' && at_ellipsis())) {
      break;
    }
    std::size_t from = pos_;
    if (c == '\\' && pos_ + 1 < text_.size() && !is_white(text_[pos_ + 1])) ++from;
    const std::size_t length = char_length(from);
    if (chars < MAX_ENV_STRING) string_.append(text_.substr(from, length));
    ++chars;
    pos_ = from + length;
  }
  return Token::String;
}

enum class Side { Left, Right };

class EnvParser {
 public:
  EnvParser(std::string_view text, const StringClassList& classes, std::FILE* out, bool utf8)
      : text_(text), tokens_(text, utf8), classes_(classes), out_(out) {}

  EnvironmentList parse_all();

 private:
  bool parse_environment(Environment& env);
  bool parse_context(Token token, Side side, Environment& env, std::vector<EnvironmentItem>& items);
  bool make_item(std::uint8_t flags, bool boundary, std::vector<EnvironmentItem>& items);
  void notice(NoticeFormat<> message) {
    report_notice(out_, NoticeArea::ChangeEnvironment, message);
  }
  bool fail(NoticeFormat<> message, std::vector<EnvironmentItem>& items) {
    notice(message);
    items.clear();
    return false;
  }
  void show_error_position();

  std::string_view text_;
  EnvTokenizer tokens_;
  const StringClassList& classes_;
  std::FILE* out_;
};

EnvironmentList EnvParser::parse_all() {
  EnvironmentList list;
  if (skip_white(text_).empty()) return list;
  for (;;) {
    const Token token = tokens_.next();
    if (token == Token::EndText) return list;
    if (token != Token::Start) break;
    Environment env;
    if (!parse_environment(env)) break;
    list.push_back(std::move(env));
  }
  show_error_position();
  return list;
}

bool EnvParser::parse_environment(Environment& env) {
  auto is_end = [](Token t) { return t == Token::EndConstraint || t == Token::EndText; };
  Token token = tokens_.next();
  if (is_end(token)) {
    notice("Empty string environment constraint");
    return false;
  }
  if (token == Token::Focus || token == Token::NegatedFocus) {
    env.negated = token == Token::NegatedFocus;
  } else if (!parse_context(token, Side::Left, env, env.left) || env.left.empty()) {
    return false;
  }
  token = tokens_.next();
  if (is_end(token)) {
    if (!env.left.empty()) return true;
    notice("Empty string environment constraint");
    return false;
  }
  return parse_context(token, Side::Right, env, env.right) && !env.right.empty();
}

// Reads one side from `token` on: the left side up to and including the
// focus, the right side up to the end of the constraint.
bool EnvParser::parse_context(Token token, Side side, Environment& env,
                              std::vector<EnvironmentItem>& items) {
  const bool left = side == Side::Left;
  std::uint8_t pending = 0;
  bool class_expected = false;
  bool in_brackets = false;
  bool optional_expected = false;
  bool close_paren_expected = false;
  bool boundary_seen = false;
  for (;; token = tokens_.next()) {
    const bool is_end = token == Token::EndConstraint || token == Token::EndText;
    if (class_expected && token != Token::String) return fail("Missing class name", items);
    if (in_brackets && token != Token::CloseBracket) return fail("Missing ']'", items);
    if (optional_expected && token != Token::String && token != Token::Not &&
        token != Token::OpenBracket && token != Token::CloseBracket) {
      return fail("Missing optional item", items);
    }
    if (close_paren_expected && token != Token::CloseParen) return fail("Missing ')'", items);
    if (boundary_seen && !is_end) return fail("Invalid '#'", items);

    switch (token) {
      case Token::Start:  // never inside a constraint: the tokenizer ends it first
      case Token::EndConstraint:
      case Token::EndText:
        if (left) return fail("Missing '_'", items);
        if (pending & ITEM_NOT) notice("Invalid '~'");
        if (pending & ITEM_ELLIPSIS) notice("Invalid '...'");
        return true;
      case Token::Focus:
      case Token::NegatedFocus:
        if (!left) return fail("Second '_' found", items);
        if (token == Token::NegatedFocus) env.negated = true;
        std::reverse(items.begin(), items.end());  // nearest to the focus first
        return true;
      case Token::Not:
        if (pending & ITEM_NOT) notice("Invalid '~'");
        pending |= ITEM_NOT;
        break;
      case Token::Boundary:
        if (left && !items.empty()) return fail("Invalid '#'", items);
        if (!left) boundary_seen = true;
        make_item(pending, true, items);
        pending = 0;
        break;
      case Token::Ellipsis:
        if (!left) {
          pending |= ITEM_ELLIPSIS;
        } else if (items.empty()) {
          notice("Invalid '...'");
        } else {
          items.back().flags |= ITEM_ELLIPSIS;
        }
        break;
      case Token::OpenBracket:
        class_expected = true;
        pending |= ITEM_CLASS;
        break;
      case Token::CloseBracket:
        if (!in_brackets) return fail("Unexpected ']' found", items);
        in_brackets = false;
        if (optional_expected) {
          optional_expected = false;
          close_paren_expected = true;
        }
        break;
      case Token::OpenParen:
        optional_expected = true;
        pending |= ITEM_OPTIONAL;
        break;
      case Token::CloseParen:
        if (!close_paren_expected) return fail("Unexpected ')' found", items);
        close_paren_expected = false;
        break;
      case Token::String:
        if (class_expected) {
          class_expected = false;
          in_brackets = true;
        } else if (optional_expected) {
          optional_expected = false;
          close_paren_expected = true;
        }
        if (!make_item(pending, false, items)) return false;
        pending = 0;
        break;
    }
  }
}

// Adds an item for the current token; items are kept in written order until
// the left side is turned round at its focus.
bool EnvParser::make_item(std::uint8_t flags, bool boundary, std::vector<EnvironmentItem>& items) {
  EnvironmentItem item;
  item.flags = flags;
  item.boundary = boundary;
  if (boundary) {
    // No text: a class flag pending from "[" never reaches a boundary.
  } else if (flags & ITEM_CLASS) {
    item.string_class = find_string_class(classes_, tokens_.string());
    if (!item.string_class) {
      report_notice(out_, NoticeArea::ChangeEnvironment, "Undefined string class %s",
                    tokens_.string().c_str());
      items.clear();
      return false;
    }
  } else {
    item.text = tokens_.string();
  }
  items.push_back(std::move(item));
  return true;
}

void EnvParser::show_error_position() {
  const std::size_t pos = tokens_.position();
  continue_notice(out_, "\n        ");
  continue_notice_bytes(out_, text_.substr(0, pos));
  continue_notice(out_, "<<ERROR DETECTED HERE>>");
  if (pos >= text_.size()) {
    continue_notice(out_, "\n");
  } else {
    continue_notice_bytes(out_, text_.substr(pos));
  }
}

// The near end of each side: the left context ends at the focus, the right
// one starts there. In an 8-bit run every byte is a character.
struct LeftContext {
  static bool has(std::string_view context, std::string_view s) { return context.ends_with(s); }
  static std::string_view part(std::string_view whole, std::size_t length) {
    return whole.substr(0, length);
  }
  // The byte length of the character at the near end of the context of
  // length e > 0.
  static std::size_t near_char(std::string_view, std::size_t) { return 1; }
  // Whether the context of length e starts (ends) between characters.
  static constexpr bool boundary(std::string_view, std::size_t) { return true; }
};

struct RightContext {
  static bool has(std::string_view context, std::string_view s) { return context.starts_with(s); }
  static std::string_view part(std::string_view whole, std::size_t length) {
    return whole.substr(whole.size() - length);
  }
  static std::size_t near_char(std::string_view, std::size_t) { return 1; }
  static constexpr bool boundary(std::string_view, std::size_t) { return true; }
};

// In UTF-8 a context's characters are code points. Strings of valid UTF-8
// only ever end (start) such a context between characters, so `has` needs
// no change.
constexpr bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct Utf8LeftContext : LeftContext {
  static std::size_t near_char(std::string_view whole, std::size_t e) {
    std::size_t start = e - 1;
    while (start > 0 && e - start < 4 && is_continuation(whole[start])) --start;
    return e - start;
  }
  static bool boundary(std::string_view whole, std::size_t e) {
    return e >= whole.size() || !is_continuation(whole[e]);
  }
};

struct Utf8RightContext : RightContext {
  static std::size_t near_char(std::string_view whole, std::size_t e) {
    return decode_char(whole, whole.size() - e).length;
  }
  static bool boundary(std::string_view whole, std::size_t e) {
    return e == 0 || !is_continuation(whole[whole.size() - e]);
  }
};

}  // namespace

EnvironmentList parse_environments(std::string_view text, const StringClassList& classes,
                                   std::FILE* out, Encoding encoding) {
  return EnvParser(text, classes, out, encoding == Encoding::UTF8).parse_all();
}

namespace {

enum : std::uint8_t { UNKNOWN, FAILS, FITS };

// A cell asks for the cells of the next item outward, so a side of more
// items than this is filled column by column instead, keeping the stack
// shallow for any side.
constexpr std::size_t MAX_ASKED_ITEMS = 256;

// A side without an ellipsis on a literal asks each item about one length
// only, but once for every class member that ends the context; as long as
// that is at most this many cells in all, asking again costs less than
// keeping the table.
constexpr std::size_t MAX_UNKEPT_CELLS = 64;

bool retries_outward(const EnvironmentItem& item) {
  return (item.flags & ITEM_ELLIPSIS) && !item.boundary && !(item.flags & ITEM_CLASS);
}

// Whether a side's cells are cheaper computed afresh at every test.
bool cheap_to_ask_again(const std::vector<EnvironmentItem>& items) {
  std::size_t cells = items.size();
  for (const EnvironmentItem& item : items) {
    if (retries_outward(item)) return false;
    if (item.flags & ITEM_CLASS)
      cells *= std::max<std::size_t>(1, item.string_class->members.size());
    if (cells > MAX_UNKEPT_CELLS) return false;
  }
  return true;
}

}  // namespace

void EnvironmentMatcher::SideTable::start(const std::vector<EnvironmentItem>& items) {
  first_ = items.data();
  end_ = first_ + items.size();
  count_ = items.size();
  columns_ = 0;
  filled_ = 0;
  kept_ = !cheap_to_ask_again(items);
}

template <class Context>
bool EnvironmentMatcher::SideTable::matches(std::string_view whole, std::size_t e) {
  if (!kept_) return value<Context>(first_, whole, e);
  if (e >= columns_) {
    // The left context grows by a few characters a test: make room for
    // many more lengths at a time. cells_ never shrinks, so in the steady
    // state this only marks the new columns unknown.
    const std::size_t columns = std::max({e + 1, 2 * columns_, std::size_t{16}});
    if (cells_.size() < columns * count_) cells_.resize(columns * count_);
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(columns_ * count_),
              cells_.begin() + static_cast<std::ptrdiff_t>(columns * count_), UNKNOWN);
    columns_ = columns;
  }
  if (count_ > MAX_ASKED_ITEMS) {
    // Outermost item first, so every cell finds the ones it reads filled.
    for (; filled_ <= e; ++filled_) {
      for (const EnvironmentItem* item = end_; item-- != first_;) {
        value<Context>(item, whole, filled_);
      }
    }
  }
  return value<Context>(first_, whole, e);
}

template <class Context>
bool EnvironmentMatcher::SideTable::value(const EnvironmentItem* item, std::string_view whole,
                                          std::size_t e) {
  if (item == end_) return true;  // no items left: matched
  if (!kept_) return cell<Context>(item, whole, e);
  std::uint8_t* row = cells_.data() + (item - first_);  // the cell of length e is row[e * count_]
  if (row[e * count_] == UNKNOWN) {
    if (!Context::boundary(whole, e)) {
      // A context that cuts a character is never the one a cell asks for.
      row[e * count_] = FAILS;
      return false;
    }
    if (retries_outward(*item)) {
      // The cell reads the same item at e - 1: fill the shorter lengths
      // first, from the longest one already known, so no chain of them
      // waits on the stack.
      std::size_t from = e;
      while (from > 0 && row[(from - 1) * count_] == UNKNOWN) --from;
      for (; from < e; ++from) {
        row[from * count_] =
            Context::boundary(whole, from) && cell<Context>(item, whole, from) ? FITS : FAILS;
      }
    }
    row[e * count_] = cell<Context>(item, whole, e) ? FITS : FAILS;
  }
  return row[e * count_] == FITS;
}

// Whether the items from `item` on match the context of length e, from the
// cells of the next item at lengths up to e and of this item at e - 1.
template <class Context>
bool EnvironmentMatcher::SideTable::cell(const EnvironmentItem* item, std::string_view whole,
                                         std::size_t e) {
  const std::string_view context = Context::part(whole, e);
  const std::uint8_t flags = item->flags;
  const bool negated = flags & ITEM_NOT;
  // The item took n characters at the near end (0: it did not match there).
  auto continue_after = [&](std::size_t n) {
    if ((n > 0) != negated) {
      return value<Context>(item + 1, whole, e - (n > 0 ? n : Context::near_char(whole, e)));
    }
    return (flags & ITEM_OPTIONAL) && value<Context>(item + 1, whole, e);
  };
  if (e == 0) {
    if (item->boundary) return !negated;
    if ((flags & ITEM_OPTIONAL) && value<Context>(item + 1, whole, 0)) return true;
    return negated && item + 1 == end_;
  }
  if (item->boundary) return (flags & (ITEM_NOT | ITEM_ELLIPSIS)) != 0;
  if (flags & ITEM_CLASS) {
    bool some_member_ended = false;
    for (const std::string& member : item->string_class->members) {
      if (!Context::has(context, member)) continue;
      some_member_ended = true;
      if (continue_after(member.size())) return true;
    }
    return !some_member_ended && continue_after(0);
  }
  if (continue_after(Context::has(context, item->text) ? item->text.size() : 0)) return true;
  // An ellipsis retries the literal one character further out.
  return (flags & ITEM_ELLIPSIS) && value<Context>(item, whole, e - Context::near_char(whole, e));
}

void EnvironmentMatcher::start(const EnvironmentList& environments, std::string_view text,
                               Encoding encoding) {
  environments_ = &environments;
  text_ = text;
  utf8_ = encoding == Encoding::UTF8;
  if (tables_.size() < environments.size()) tables_.resize(environments.size());
  for (std::size_t i = 0; i < environments.size(); ++i) {
    tables_[i].left.start(environments[i].left);
    tables_[i].right.start(environments[i].right);
  }
}

bool EnvironmentMatcher::matches(std::string_view written, std::size_t rest) {
  return utf8_ ? matches_in<Utf8LeftContext, Utf8RightContext>(written, rest)
               : matches_in<LeftContext, RightContext>(written, rest);
}

template <class Left, class Right>
bool EnvironmentMatcher::matches_in(std::string_view written, std::size_t rest) {
  const std::size_t right_length = text_.size() - rest;
  for (std::size_t i = 0; i < environments_->size(); ++i) {
    const bool fits = tables_[i].left.matches<Left>(written, written.size()) &&
                      tables_[i].right.matches<Right>(text_, right_length);
    if (fits != (*environments_)[i].negated) return true;
  }
  return environments_->empty();
}

bool environments_match(std::string_view left, std::string_view right,
                        const EnvironmentList& environments, Encoding encoding) {
  if (environments.empty()) return true;
  EnvironmentMatcher matcher;
  matcher.start(environments, right, encoding);
  return matcher.matches(left, 0);
}

}  // namespace varno
