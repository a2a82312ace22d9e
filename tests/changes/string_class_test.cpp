/*
 * Checks how a definition such as "X [V] p t" becomes a named string class: which members it gets
 * and in what order, and which message a faulty definition leaves. define_string_class adds to a
 * StringClassList and writes to a captured stream; members_of then looks the class up and joins
 * its members for comparison. A class can take in only classes defined before it, so V or A comes
 * first in each test.
 */
#include "changes/string_class.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"

namespace varno {
namespace {

// Keeps the stored order, which is the reverse of the written one: "X a b c" reads back as "c b
// a". A class taken in is turned round once more, so V, stored as u o i e a, arrives in X as a e i
// o u.
std::string members_of(const StringClassList& classes, const char* name) {
  const StringClass* cls = find_string_class(classes, name);
  // Tells a class that was never added from any list of members a row expects.
  if (!cls) return "<undefined>";
  std::string out;
  for (const std::string& m : cls->members) out += (out.empty() ? "" : " ") + m;
  return out;
}

TEST(DefineStringClass, DefinitionsAndMessages) {
  struct Case {
    std::string definition;
    std::string messages;
    std::string members_of_x;  // of the class X afterwards
  };
  const Case cases[] = {
      {"X a b c", "", "c b a"},
      {"   X a\n b\n", "", "b a"},
      {"X [V] p t", "", "t p a e i o u"},
      {"X [ V] p", "", "p a e i o u"},
      {"X [V ] p", "", "p a e i o u"},
      {"X [ V ]", "", "a e i o u"},
      {"X a a", "", "a a"},
      {"X \xe4 \xf6", "", "\xf6 \xe4"},
      {"X [W]", "\nSTRING CLASS: Unknown class W referenced in definition of X", "<undefined>"},
      {"X [V]y", "\nSTRING CLASS: No whitespace following ']' in class definition of X",
       "<undefined>"},
      {"X [V ]y", "\nSTRING CLASS: No whitespace following ']' in class definition of X",
       "<undefined>"},
      {"X a [V", "\nSTRING CLASS: Missing ']' in class definition of X", "<undefined>"},
      {"X [V p", "\nSTRING CLASS: Missing ']' in class definition of X", "<undefined>"},
      {"X [", "\nSTRING CLASS: Dangling '[' in class definition of X", "<undefined>"},
      {"X ] a", "\nSTRING CLASS: Unexpected ']' in class definition of X", "<undefined>"},
      {"X a ]b", "\nSTRING CLASS: Unexpected ']' in class definition of X", "<undefined>"},
      {"X", "\nSTRING CLASS: No strings given in class X", "<undefined>"},
      {"X \n", "\nSTRING CLASS: No strings given in class X", "<undefined>"},
      {"", "\nSTRING CLASS: Empty definition", "<undefined>"},
      {" \t\n", "\nSTRING CLASS: Empty definition", "<undefined>"},
      {"V b", "\nSTRING CLASS: V already defined", "<undefined>"},
      // The missing members are noticed before the repeated name.
      {"V", "\nSTRING CLASS: No strings given in class V", "<undefined>"},
      {"v b", "", "<undefined>"},  // names are case-sensitive: v is new
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    StringClassList classes;
    testing::CapturedStream out;
    // Shares `out` with the definition under test, so it must write nothing itself or each row's
    // messages would differ.
    define_string_class("V a e i o u", classes, out.get());
    define_string_class(c.definition, classes, out.get());
    EXPECT_EQ(out.contents(), c.messages);
    EXPECT_EQ(members_of(classes, "X"), c.members_of_x);
    EXPECT_EQ(members_of(classes, "V"), "u o i e a");  // never redefined
  }
}

TEST(DefineStringClass, ClassesAreStableAndFreed) {
  StringClassList classes;
  testing::CapturedStream out;
  define_string_class("A x", classes, out.get());
  // Kept to compare addresses after the list has grown; it is not used again once the list is
  // cleared.
  const StringClass* a = find_string_class(classes, "A");
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 100; ++i) {
    // Each new class refers to A, so A is looked up a hundred times while the list grows.
    define_string_class("C" + std::to_string(i) + " [A] y", classes, out.get());
  }
  EXPECT_EQ(find_string_class(classes, "A"), a);  // later classes do not move it
  EXPECT_EQ(members_of(classes, "C99"), "y x");
  EXPECT_EQ(out.contents(), "");
  classes.clear();
  EXPECT_EQ(find_string_class(classes, "A"), nullptr);
  // After clear() the name is free again; were A still known, this would be refused and its
  // members would not read z.
  define_string_class("A z", classes, out.get());
  EXPECT_EQ(members_of(classes, "A"), "z");
}

}  // namespace
}  // namespace varno
