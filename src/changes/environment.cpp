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
#include "changes/environment.h"

#include <algorithm>
#include <utility>

#include "common/text_scan.h"

namespace varno {

namespace {

constexpr const char* PREFIX = "\nCHANGE ENVIRONMENT: ";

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
  explicit EnvTokenizer(std::string_view text) : text_(text) {}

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

  std::string_view text_;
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
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (is_white(c) || SPECIAL.find(c) != std::string_view::npos) break;
    if ((c == '+' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') ||
        (c == '.' && at_ellipsis())) {
      break;
    }
    if (c == '\\' && pos_ + 1 < text_.size() && !is_white(text_[pos_ + 1])) {
      c = text_[pos_ + 1];
      pos_ += 2;
    } else {
      ++pos_;
    }
    if (string_.size() < MAX_ENV_STRING) string_.push_back(c);
  }
  return Token::String;
}

enum class Side { Left, Right };

class EnvParser {
 public:
  EnvParser(std::string_view text, const StringClassList& classes, std::FILE* out)
      : text_(text), tokens_(text), classes_(classes), out_(out) {}

  EnvironmentList parse_all();

 private:
  bool parse_environment(Environment& env);
  bool parse_context(Token token, Side side, Environment& env, std::vector<EnvironmentItem>& items);
  bool make_item(std::uint8_t flags, bool boundary, std::vector<EnvironmentItem>& items);
  void notice(const char* message) { std::fprintf(out_, "%s%s", PREFIX, message); }
  bool fail(const char* message, std::vector<EnvironmentItem>& items) {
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
    std::fprintf(out_, "%sEmpty %s environment constraint", PREFIX, "string");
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
    std::fprintf(out_, "%sEmpty %s environment constraint", PREFIX, "string");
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
      std::fprintf(out_, "%s", PREFIX);
      std::fprintf(out_, "Undefined string class %s", tokens_.string().c_str());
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
  std::fprintf(out_, "\n%8s", " ");
  std::fwrite(text_.data(), 1, pos, out_);
  std::fputs("<<ERROR DETECTED HERE>>", out_);
  if (pos >= text_.size()) {
    std::fputs("\n", out_);
  } else {
    std::fwrite(text_.data() + pos, 1, text_.size() - pos, out_);
  }
}

struct LeftContext {
  static bool has(std::string_view context, std::string_view s) { return context.ends_with(s); }
  static std::string_view drop(std::string_view context, std::size_t n) {
    return context.substr(0, context.size() - n);
  }
};

struct RightContext {
  static bool has(std::string_view context, std::string_view s) { return context.starts_with(s); }
  static std::string_view drop(std::string_view context, std::size_t n) {
    return context.substr(n);
  }
};

// Places (item, context length) known to fail. Only a side with two or
// more ellipses needs it: each ellipsis retries the rest at every shorter
// context, and without it nested retries would test the same places again
// and again.
class FailureMemo {
 public:
  FailureMemo(const std::vector<EnvironmentItem>& items, std::size_t context_length)
      : first_(items.data()), stride_(context_length + 1), failed_(items.size() * stride_) {}
  bool known(const EnvironmentItem* item, std::size_t length) const {
    return failed_[index(item, length)];
  }
  void mark(const EnvironmentItem* item, std::size_t length) {
    failed_[index(item, length)] = true;
  }

 private:
  std::size_t index(const EnvironmentItem* item, std::size_t length) const {
    return static_cast<std::size_t>(item - first_) * stride_ + length;
  }
  const EnvironmentItem* first_;
  std::size_t stride_;
  std::vector<bool> failed_;
};

template <class Context>
bool match_items(std::string_view context, const EnvironmentItem* item, const EnvironmentItem* end,
                 FailureMemo* memo);

// The item at `item` has taken n characters at the near end of the context
// (n is 0 when it did not match there); decides whether the rest must match
// what lies beyond, or the whole context, or nothing can.
template <class Context>
bool continue_after(std::size_t n, std::string_view context, const EnvironmentItem* item,
                    const EnvironmentItem* end, FailureMemo* memo) {
  const bool negated = item->flags & ITEM_NOT;
  if ((n > 0) != negated) {
    return match_items<Context>(Context::drop(context, n > 0 ? n : 1), item + 1, end, memo);
  }
  return (item->flags & ITEM_OPTIONAL) && match_items<Context>(context, item + 1, end, memo);
}

// Matches the first item and, through continue_after, the rest.
template <class Context>
bool match_first(std::string_view context, const EnvironmentItem* item, const EnvironmentItem* end,
                 FailureMemo* memo) {
  const std::uint8_t flags = item->flags;
  if (context.empty()) {
    if (item->boundary) return !(flags & ITEM_NOT);
    if ((flags & ITEM_OPTIONAL) && match_items<Context>(context, item + 1, end, memo)) return true;
    return (flags & ITEM_NOT) && item + 1 == end;
  }
  if (item->boundary) return flags & (ITEM_NOT | ITEM_ELLIPSIS);
  if (flags & ITEM_CLASS) {
    bool some_member_ended = false;
    for (const std::string& member : item->string_class->members) {
      if (!Context::has(context, member)) continue;
      some_member_ended = true;
      if (continue_after<Context>(member.size(), context, item, end, memo)) return true;
    }
    return !some_member_ended && continue_after<Context>(0, context, item, end, memo);
  }
  for (;;) {
    const std::size_t n = Context::has(context, item->text) ? item->text.size() : 0;
    if (continue_after<Context>(n, context, item, end, memo)) return true;
    if (!(flags & ITEM_ELLIPSIS)) return false;
    context = Context::drop(context, 1);
    if (context.empty()) return match_items<Context>(context, item, end, memo);
  }
}

template <class Context>
bool match_items(std::string_view context, const EnvironmentItem* item, const EnvironmentItem* end,
                 FailureMemo* memo) {
  if (item == end) return true;
  if (memo && memo->known(item, context.size())) return false;
  const bool matched = match_first<Context>(context, item, end, memo);
  if (!matched && memo) memo->mark(item, context.size());
  return matched;
}

template <class Context>
bool match_side(std::string_view context, const std::vector<EnvironmentItem>& items) {
  const auto ellipses = std::count_if(items.begin(), items.end(), [](const EnvironmentItem& i) {
    return (i.flags & ITEM_ELLIPSIS) && !i.boundary && !(i.flags & ITEM_CLASS);
  });
  const EnvironmentItem* end = items.data() + items.size();
  if (ellipses < 2) return match_items<Context>(context, items.data(), end, nullptr);
  FailureMemo memo(items, context.size());
  return match_items<Context>(context, items.data(), end, &memo);
}

}  // namespace

EnvironmentList parse_environments(std::string_view text, const StringClassList& classes,
                                   std::FILE* out) {
  return EnvParser(text, classes, out).parse_all();
}

bool environments_match(std::string_view left, std::string_view right,
                        const EnvironmentList& environments) {
  if (environments.empty()) return true;
  for (const Environment& env : environments) {
    const bool fits =
        match_side<LeftContext>(left, env.left) && match_side<RightContext>(right, env.right);
    if (fits != env.negated) return true;
  }
  return false;
}

}  // namespace varno
