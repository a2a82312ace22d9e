/*
 * Checks how an environment text such as "/ a _ b" is parsed into constraints, and how those
 * constraints are matched against the text on either side of the place that "_" stands for. Most
 * tests walk a table: parse_environments turns a text into an EnvironmentList and writes its
 * messages to a captured stream, then either the messages and items are compared or the list goes
 * on to environments_match. The fixture defines two string classes before each test, since the
 * texts refer to them by name. The UTF-8 test runs the same two steps with an encoding, which both
 * calls must be given.
 */
#include "changes/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"

namespace varno {
namespace {

// The newline comes first, so a message does not end its own line. A row for a misplaced '~' or
// '...' that keeps its constraint has no echo and so expects nothing after the closing quote.
constexpr const char* P = "\nCHANGE ENVIRONMENT: ";

// Builds the echo that shows where parsing stopped: `before` is the text already read, `after` the
// rest. A newline is added only when nothing is left: echo("/ a", "") ends in one, while echo("/
// [W", "] _") ends in "] _".
std::string echo(const std::string& before, const std::string& after) {
  return "\n        " + before + "<<ERROR DETECTED HERE>>" + (after.empty() ? "\n" : after);
}

class EnvironmentTest : public ::testing::Test {
 protected:
  // What these definitions write is dropped with `out`, so a class that failed to be defined would
  // show up only later, as an "Undefined string class" message in a test that names it.
  void SetUp() override {
    testing::CapturedStream out;
    define_string_class("V a e i o u", classes_, out.get());
    // One member is the end of the other, so after xab both fit. Only ab leaves the x that "/ x
    // [S] _" asks for next, which makes the matcher try more than one member.
    define_string_class("S ab b", classes_, out.get());
  }
  // Replaces the old contents of *messages, so one string can serve several calls; the pointer
  // must not be null. No encoding is passed, so the text is read as 8-bit.
  EnvironmentList parse(const std::string& text, std::string* messages) {
    testing::CapturedStream out;
    EnvironmentList list = parse_environments(text, classes_, out.get());
    *messages = out.contents();
    return list;
  }
  // GoogleTest builds a new fixture object for each test, so this list starts empty. Were it
  // shared, the second SetUp would meet a V that is already defined.
  StringClassList classes_;
};

TEST_F(EnvironmentTest, ParseMessagesAndEcho) {
  struct Case {
    std::string text;
    std::string messages;
    // Can be above zero although there is a message: "/ ~ ~a _" loses only the stray '~', and "/ x
    // _ / y" keeps its first constraint.
    std::size_t constraints;
  };
  // The mark shows how far the tokenizer had read when the fault was noticed. In "/ [W] _" that is
  // after W, before the ']'; in "/ a _ b _ c" it is after the second '_', with " c" left over.
  const Case cases[] = {
      {"/ a _ b", "", 1},
      {"/ a _ b\n", "", 1},
      {"+/ a _", "", 1},
      {"/ a _ +/ _ b / ~# _", "", 3},
      {"/ ~_ a", "", 1},
      {"/ ( [V] ) _ ( ~b )", "", 1},
      {"", "", 0},
      {"  \n", "", 0},
      {"/ _", std::string(P) + "Empty string environment constraint" + echo("/ _", ""), 0},
      {"/", std::string(P) + "Empty string environment constraint" + echo("/", ""), 0},
      {"/ ~_", std::string(P) + "Empty string environment constraint" + echo("/ ~_", ""), 0},
      {"/ [W] _", std::string(P) + "Undefined string class W" + echo("/ [W", "] _"), 0},
      {"/ a _ b _ c", std::string(P) + "Second '_' found" + echo("/ a _ b _", " c"), 0},
      {"/ a _ ~_", std::string(P) + "Second '_' found" + echo("/ a _ ~_", ""), 0},
      {"/ a", std::string(P) + "Missing '_'" + echo("/ a", ""), 0},
      {"/ [ _", std::string(P) + "Missing class name" + echo("/ [ _", ""), 0},
      {"/ [ ~a ] _", std::string(P) + "Missing class name" + echo("/ [ ~", "a ] _"), 0},
      {"/ [V _", std::string(P) + "Missing ']'" + echo("/ [V _", ""), 0},
      {"/ ( _", std::string(P) + "Missing optional item" + echo("/ ( _", ""), 0},
      {"/ ( a _", std::string(P) + "Missing ')'" + echo("/ ( a _", ""), 0},
      {"/ a ] _", std::string(P) + "Unexpected ']' found" + echo("/ a ]", " _"), 0},
      {"/ a ) _", std::string(P) + "Unexpected ')' found" + echo("/ a )", " _"), 0},
      {"/ a # _", std::string(P) + "Invalid '#'" + echo("/ a #", " _"), 0},
      {"/ _ # a", std::string(P) + "Invalid '#'" + echo("/ _ # a", ""), 0},
      // The second constraint fails; the first is kept.
      {"/ x _ / y", std::string(P) + "Missing '_'" + echo("/ x _ / y", ""), 1},
      // The tokenizer stands after the "/" that ended the faulty constraint.
      {"/ x / y _", std::string(P) + "Missing '_'" + echo("/ x /", " y _"), 0},
      {"/ ... a _", std::string(P) + "Invalid '...'", 1},
      {"/ ~ ~a _", std::string(P) + "Invalid '~'", 1},
      {"/ _ a ~", std::string(P) + "Invalid '~'", 1},
      {"/ _ a ...", std::string(P) + "Invalid '...'", 1},
      // A side left without items makes its constraint fail, with only the echo.
      {"/ _ ...", std::string(P) + "Invalid '...'" + echo("/ _ ...", ""), 0},
      {"/ ~ _", echo("/ ~ _", ""), 0},
      {"a _", echo("a", " _"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string messages;
    // parse fills `messages` as a side effect, so the count has to be checked in a statement
    // before the messages are compared.
    EXPECT_EQ(parse(c.text, &messages).size(), c.constraints);
    EXPECT_EQ(messages, c.messages);
  }
}

// Each text gives one constraint with a single literal on the left, which shows what the tokenizer
// takes into a string. A backslash makes a special character ordinary, but before a blank it
// stands for itself. A '+' not followed by '/' and fewer than three full stops are ordinary too.
TEST_F(EnvironmentTest, Tokens) {
  struct Case {
    std::string text;
    std::string left_literal;  // the one item of the left side
  };
  // The limit for a literal: what follows the fiftieth character is dropped without a message. The
  // escaped '_' beyond the limit must still be read as part of the string, or the row would report
  // a second '_'.
  const std::string fifty(50, 'x');
  const Case cases[] = {
      {"/ \\/ _", "/"},
      {"/ \\_\\~\\#\\[ _", "_~#["},
      {"/ a\\\\b _", "a\\b"},
      {"/ a\\ _", "a\\"},
      {"/ a+b _", "a+b"},
      {"/ a.b.. _", "a.b.."},
      {"/ +_", "+"},
      {"/ " + fifty + "yyyy _", fifty},
      {"/ " + fifty + "\\_yy_", fifty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string messages;
    EnvironmentList list = parse(c.text, &messages);
    EXPECT_EQ(messages, "");
    // The ASSERT lines end the test before list[0] or left[0] could index an empty list.
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].left.size(), 1u);
    EXPECT_EQ(list[0].left[0].text, c.left_literal);
    EXPECT_TRUE(list[0].right.empty());
  }
  // A string stops before "+/" and before three full stops.
  std::string messages;
  EnvironmentList list = parse("/ a+/ _ b... c", &messages);
  // The "+/" ends the constraint as well as the string, and no '_' has been seen by then, so the
  // mark stands right after "+/".
  EXPECT_EQ(messages, std::string(P) + "Missing '_'" + echo("/ a+/", " _ b... c"));
  list = parse("/ a... _", &messages);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0].left.size(), 1u);
  // Compared for equality rather than masked, so the item must carry this flag and no other.
  EXPECT_EQ(list[0].left[0].flags, ITEM_ELLIPSIS);
}

// An environment text and whether it is satisfied between `left` and `right`.
struct MatchCase {
  std::string env;
  // In reading order: its last character touches the place, as the first character of `right`
  // does.
  std::string left;
  std::string right;
  bool expected;
};

// Items are matched outward from the place, so the left side is read from its last item back: for
// "/ a b _" and xab, b is compared with the last character, then a with the one before. What lies
// further out does not matter unless '#' asks for the edge, which is why "/ # a _" refuses ba.
TEST_F(EnvironmentTest, Matching) {
  // A negated literal steps over one character: in "/ x ~a _" with xb, b is not a, so it is passed
  // and x is compared next. "~_" turns the outcome of its constraint round, so "/ a ~_" fails
  // after a and holds after b. Constraints are alternatives: "/ a _ / b _" holds after either
  // letter.
  const MatchCase cases[] = {
      {"/ a _ b", "xa", "bx", true},
      {"/ a _ b", "xa", "cb", false},
      {"/ a _ b", "ax", "b", false},
      {"/ a b _", "xab", "", true},
      {"/ a b _", "xba", "", false},
      {"/ _ a b", "", "abx", true},
      {"/ _ a b", "", "bax", false},
      {"/ # _", "", "x", true},
      {"/ # _", "a", "", false},
      {"/ # a _", "a", "", true},
      {"/ # a _", "ba", "", false},
      {"/ _ #", "a", "", true},
      {"/ _ #", "a", "b", false},
      {"/ ~# _", "", "", false},
      {"/ ~# _", "a", "", true},
      {"/ _ ~#", "", "a", true},
      {"/ _ ~#", "", "", false},
      {"/ _ ... #", "", "xyz", true},
      {"/ _ ... #", "", "", true},
      {"/ # ... _", "xyz", "", true},
      {"/ a ... _", "abcd", "", true},
      {"/ a ... _", "a", "", true},
      {"/ a ... _", "bcd", "", false},
      {"/ a ... _", "", "", false},
      {"/ _ ... b", "", "xxb", true},
      {"/ _ ... b", "", "xx", false},
      {"/ ... a _", "ba", "", true},  // the ellipsis is dropped
      {"/ ... a _", "ab", "", false},
      {"/ ~a _", "b", "", true},
      {"/ ~a _", "ab", "", true},
      {"/ ~a _", "", "", true},  // a negated last item succeeds at the edge
      {"/ ~a _", "a", "", false},
      {"/ ~a _", "ba", "", false},
      {"/ x ~a _", "a", "", false},  // not the last item: the edge is not enough
      {"/ x ~a _", "xb", "", true},
      {"/ _ ~a", "", "ba", true},
      {"/ _ ~a", "", "ab", false},
      {"/ (a) b _", "b", "", true},
      {"/ (a) b _", "ab", "", true},
      {"/ (a) b _", "cb", "", true},
      {"/ (a) b _", "ba", "", false},
      {"/ _ (a) b", "", "abx", true},
      {"/ _ (a) b", "", "bx", true},
      {"/ _ (a) b", "", "ax", false},
      // An optional item that matches is taken: skipping it is not retried.
      {"/ a (a) _", "a", "", false},
      {"/ [V] _", "ka", "", true},
      {"/ [V] _", "k", "", false},
      {"/ [V] _", "", "", false},
      {"/ ~[V] _", "k", "", true},
      {"/ ~[V] _", "ka", "", false},
      {"/ ~[V] _", "", "", true},
      {"/ ([V]) k _", "k", "", true},
      {"/ ([V]) k _", "ak", "", true},
      // Every member that ends the context is tried: b fails, ab succeeds.
      {"/ x [S] _", "xab", "", true},
      {"/ x [S] _", "xb", "", true},
      {"/ x [S] _", "yab", "", false},
      {"/ _ [S] x", "", "abx", true},
      {"/ a ~_", "a", "", false},
      {"/ a ~_", "b", "", true},
      {"/ a ~_", "", "", true},
      {"/ a _ / b _", "a", "", true},
      {"/ a _ / b _", "b", "", true},
      {"/ a _ / b _", "c", "", false},
      {"/ a _ b", "a", "", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.env + " at " + c.left + "_" + c.right);
    std::string messages;
    const EnvironmentList list = parse(c.env, &messages);
    // An empty list matches any context, so without this check a text that failed to parse could
    // pass a row that expects true.
    ASSERT_FALSE(list.empty()) << messages;
    EXPECT_EQ(environments_match(c.left, c.right, list), c.expected);
  }
  // No constraints means no restriction.
  EXPECT_TRUE(environments_match("x", "y", {}));
}

// In a UTF-8 run every item takes whole code points: a negated item and an
// ellipsis step over one character of two, three or four bytes, and a
// literal is cut after its fiftieth character.
TEST_F(EnvironmentTest, Utf8ItemsAreCharacters) {
  // A separate list, because the fixture's already has a V and a repeated name is refused.
  StringClassList classes;
  testing::CapturedStream class_out;
  const std::string ae = "\xC3\xA4";           // ä
  const std::string oe = "\xC3\xB6";           // ö
  const std::string euro = "\xE2\x82\xAC";     // €
  const std::string dee = "\xF0\x90\x90\xB7";  // a Deseret letter
  define_string_class("V " + ae + " " + oe + " " + ae + oe, classes, class_out.get());
  // The x in front shows how many bytes an item took. If ~ä passed only one byte of the four-byte
  // letter, x would be compared with another byte of that letter and the row would fail.
  const MatchCase cases[] = {
      {"/ ~" + ae + " _", oe, "", true},
      {"/ ~" + ae + " _", ae, "", false},
      {"/ x ~" + ae + " _", "x" + dee, "", true},  // ~ä takes the four bytes of one letter
      {"/ x ~" + ae + " _", "x" + euro, "", true},
      {"/ x ~" + ae + " _", "xk" + euro, "", false},
      {"/ _ ~" + ae + " x", "", dee + "x", true},
      {"/ _ ~" + ae + " x", "", euro + "x", true},
      {"/ _ ~" + ae + " x", "", ae + "x", false},
      {"/ (" + oe + ") " + ae + " _", oe + ae, "", true},
      {"/ (" + oe + ") " + ae + " _", ae, "", true},
      {"/ _ (" + oe + ") " + ae, "", oe + ae, true},
      {"/ _ (" + oe + ") " + ae, "", euro + ae, false},
      {"/ x [V] _", "x" + ae + oe, "", true},
      {"/ x [V] _", "x" + oe, "", true},
      {"/ x [V] _", "x" + euro, "", false},
      {"/ _ [V] x", "", ae + oe + "x", true},
      {"/ ~[V] _", dee, "", true},
      {"/ ~[V] _", oe, "", false},
      {"/ # ~[V] _", euro, "", true},
      {"/ " + ae + " ... _", ae + dee + euro, "", true},
      {"/ " + ae + " ... _", oe + dee + euro, "", false},
      {"/ # " + ae + " ... _", ae + dee + euro, "", true},
      {"/ _ ... " + dee, "", euro + ae + dee, true},
      {"/ _ ... " + dee + " #", "", euro + dee + ae, false},
      {"/ # _", "", dee, true},
      {"/ _ #", euro, "", true},
      {"/ # " + euro + " _", euro, "", true},
      {"/ # ~" + ae + " _", dee, "", true},
      {"/ # ~" + ae + " _ ~#", dee, euro, true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.env + " at " + c.left + "_" + c.right);
    testing::CapturedStream out;
    const EnvironmentList list = parse_environments(c.env, classes, out.get(), Encoding::UTF8);
    ASSERT_FALSE(list.empty()) << out.contents();
    EXPECT_EQ(environments_match(c.left, c.right, list, Encoding::UTF8), c.expected);
  }

  // Tokens: an escaped character is taken whole, and the cut counts
  // characters, never splitting one.
  const std::string fifty = [&] {
    std::string s;
    // Four bytes a round make 200 bytes but only fifty characters, which tells a cut by characters
    // from a cut by bytes.
    for (int i = 0; i < 50; ++i) s += dee;
    return s;
  }();
  struct TokenCase {
    std::string text;
    std::string left_literal;
  };
  // The last row has 51 characters, so the cut keeps x and 49 letters of four bytes each, 197
  // bytes in all.
  const TokenCase tokens[] = {
      {"/ \\" + ae + "b _", ae + "b"},
      {"/ a\\" + euro + " _", "a" + euro},
      {"/ " + fifty + ae + oe + " _", fifty},
      {"/ x" + fifty + " _", "x" + fifty.substr(0, 49 * 4)},
  };
  for (const TokenCase& c : tokens) {
    SCOPED_TRACE(c.text);
    testing::CapturedStream out;
    const EnvironmentList list = parse_environments(c.text, classes, out.get(), Encoding::UTF8);
    EXPECT_EQ(out.contents(), "");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].left.size(), 1u);
    EXPECT_EQ(list[0].left[0].text, c.left_literal);
  }
  // In an 8-bit run the same text is cut after fifty bytes.
  testing::CapturedStream out;
  const EnvironmentList bytes = parse_environments("/ " + fifty + " _", classes, out.get());
  ASSERT_EQ(bytes.size(), 1u);
  // Fifty bytes are twelve whole letters and half of the thirteenth, so here the cut does split a
  // character.
  EXPECT_EQ(bytes[0].left[0].text, fifty.substr(0, 50));

  // The error mark stands before the character the tokenizer stopped at.
  testing::CapturedStream errors;
  EXPECT_TRUE(
      parse_environments("/ " + ae + " ) " + oe + " _", classes, errors.get(), Encoding::UTF8)
          .empty());
  EXPECT_EQ(errors.contents(),
            std::string(P) + "Unexpected ')' found" + echo("/ " + ae + " )", " " + oe + " _"));
}

// Guards against exponential matching: every ellipsis item may retry at each
// position, so several of them must not retry the same place twice.
TEST_F(EnvironmentTest, ManyEllipsesOnALongContext) {
  std::string messages;
  // The b is the outermost item on either side and so is looked for last, after the three a items
  // have found their places.
  const EnvironmentList left = parse("/ b ... a ... a ... a ... _", &messages);
  const EnvironmentList right = parse("/ _ a ... a ... a ... b ...", &messages);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  // Three a items can be placed in order on 300 letters in 4,455,100 ways. No time limit is set; a
  // matcher that tried each of them afresh would show by its running time.
  const std::string as(300, 'a');
  // Without a b every placement fails, so this call and its mirror image below are the costly
  // ones.
  EXPECT_FALSE(environments_match(as, "", left));
  EXPECT_TRUE(environments_match("b" + as, "", left));
  EXPECT_FALSE(environments_match("", as, right));
  EXPECT_TRUE(environments_match("", as + "b", right));
}

}  // namespace
}  // namespace varno
