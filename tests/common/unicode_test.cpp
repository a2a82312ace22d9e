/*
 * Checks the case mappings, the character classes and the NFC functions, the latter on UTF-8 text
 * and partly on decoded characters. The ASCII test runs in every build, the UnicodeTest fixture
 * skips its tests when no Unicode data is available, and the last test is compiled only with
 * utf8proc, whose own normal forms it uses as the reference. to_nfc returns either the caller's
 * text or a result held in the NfcBuffer passed in, so several tests compare data pointers as well
 * as contents.
 */
#include "common/unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/utf8.h"

#ifdef VARNO_HAVE_UTF8PROC
#include <utf8proc.h>
#endif

namespace varno {
namespace {

// Ignores the result of append_char, which refuses surrogates and codes above 0x10FFFF, so such a
// code would silently drop out of the text. That is why the surrogate case further down is written
// as raw bytes.
std::string encoded(std::initializer_list<char32_t> codes) {
  std::string text;
  for (const char32_t code : codes) append_char(text, code);
  return text;
}

// Cases that hold with and without the library: the ASCII letters.
TEST(UnicodeAscii, CaseAndLetters) {
  EXPECT_EQ(simple_lower('A'), U'a');
  EXPECT_EQ(simple_upper('z'), U'Z');
  EXPECT_EQ(simple_title('q'), U'Q');
  EXPECT_EQ(simple_lower('1'), U'1');
  EXPECT_TRUE(is_letter_or_mark('g'));
  EXPECT_FALSE(is_letter_or_mark('-'));
  EXPECT_FALSE(is_letter_or_mark(' '));
  EXPECT_TRUE(is_capital('G'));
  EXPECT_FALSE(is_capital('g'));
  EXPECT_TRUE(is_cased('g'));
  EXPECT_FALSE(is_cased('7'));
  NfcBuffer work;
  const std::string text = "plain words, no marks";
  // Compares addresses, not characters: the result has to be a view of text itself, with no copy
  // made in work.
  EXPECT_EQ(to_nfc(text, work).data(), text.data());
  EXPECT_TRUE(nfc_quick_check(text));
}

class UnicodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests below need no check of their
    // own.
    if (!unicode_available()) GTEST_SKIP() << "built without " << UNICODE_PACKAGE;
  }
};

TEST_F(UnicodeTest, SimpleCaseMappings) {
  struct Case {
    const char* what;
    char32_t code;
    char32_t lower;
    char32_t upper;
    char32_t title;
  };
  // The mappings are not inverses of each other. The Kelvin sign lowers to k, but k goes up to the
  // plain K, and U+0130 lowers to i, whose capital is I. The dz digraph has three forms, so its
  // title form 0x1C5 differs from its capital 0x1C4. A code without a mapping, INVALID_CHAR
  // included, comes back as it is.
  const Case cases[] = {
      {"capital a with diaeresis", 0xC4, 0xE4, 0xC4, 0xC4},
      {"small a with diaeresis", 0xE4, 0xE4, 0xC4, 0xC4},
      {"Cyrillic capital de", 0x414, 0x434, 0x414, 0x414},
      {"Greek capital sigma", 0x3A3, 0x3C3, 0x3A3, 0x3A3},
      {"Greek final sigma", 0x3C2, 0x3C2, 0x3A3, 0x3A3},
      {"Deseret capital long i", 0x10400, 0x10428, 0x10400, 0x10400},
      {"Deseret small long i", 0x10428, 0x10428, 0x10400, 0x10400},
      {"capital i with dot above", 0x130, 'i', 0x130, 0x130},
      {"small dotless i", 0x131, 0x131, 'I', 'I'},
      {"small i", 'i', 'i', 'I', 'I'},
      {"Kelvin sign", 0x212A, 'k', 0x212A, 0x212A},
      {"small k", 'k', 'k', 'K', 'K'},
      {"capital dz with caron", 0x1C4, 0x1C6, 0x1C4, 0x1C5},
      {"title-case dz with caron", 0x1C5, 0x1C6, 0x1C4, 0x1C5},
      {"small dz with caron", 0x1C6, 0x1C6, 0x1C4, 0x1C5},
      // The library pairs small sharp s with the capital U+1E9E, where
      // Unicode's own data gives it no simple capital.
      {"small sharp s", 0xDF, 0xDF, 0x1E9E, 0x1E9E},
      {"capital sharp s", 0x1E9E, 0xDF, 0x1E9E, 0x1E9E},
      {"CJK ideograph", 0x4E2D, 0x4E2D, 0x4E2D, 0x4E2D},
      {"invalid", INVALID_CHAR, INVALID_CHAR, INVALID_CHAR, INVALID_CHAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(simple_lower(c.code), c.lower);
    EXPECT_EQ(simple_upper(c.code), c.upper);
    EXPECT_EQ(simple_title(c.code), c.title);
  }
}

TEST_F(UnicodeTest, LettersCapitalsAndDigraphs) {
  struct Case {
    const char* what;
    char32_t code;
    bool letter_or_mark;
    bool cased;
    bool capital;
    bool title_digraph;
  };
  // The columns are independent of each other. The circled A has case but is no letter, a modifier
  // letter is a letter without case, and a title-case digraph counts as a capital too, so code
  // that treats digraphs apart has to ask is_title_digraph as well.
  const Case cases[] = {
      {"small a with diaeresis", 0xE4, true, true, false, false},
      {"Cyrillic capital de", 0x414, true, true, true, false},
      {"Deseret capital long i", 0x10400, true, true, true, false},
      {"Deseret small long i", 0x10428, true, true, false, false},
      {"capital i with dot above", 0x130, true, true, true, false},
      {"small dotless i", 0x131, true, true, false, false},
      {"Kelvin sign", 0x212A, true, true, true, false},
      {"title-case dz with caron", 0x1C5, true, true, true, true},
      {"title-case lj", 0x1C8, true, true, true, true},
      {"capital dz with caron", 0x1C4, true, true, true, false},
      {"small dz with caron", 0x1C6, true, true, false, false},
      {"small sharp s", 0xDF, true, true, false, false},
      {"modifier letter small h", 0x2B0, true, false, false, false},
      {"CJK ideograph", 0x4E2D, true, false, false, false},
      {"combining diaeresis", 0x308, true, false, false, false},
      {"Devanagari vowel sign aa (spacing mark)", 0x93E, true, false, false, false},
      {"combining enclosing circle", 0x20DD, true, false, false, false},
      {"digit one", '1', false, false, false, false},
      {"no-break space", 0xA0, false, false, false, false},
      {"euro sign", 0x20AC, false, false, false, false},
      {"circled capital a (a symbol with case)", 0x24B6, false, true, true, false},
      {"private use", 0xE000, false, false, false, false},
      {"unassigned", 0x378, false, false, false, false},
      {"invalid", INVALID_CHAR, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_letter_or_mark(c.code), c.letter_or_mark);
    EXPECT_EQ(is_cased(c.code), c.cased);
    EXPECT_EQ(is_capital(c.code), c.capital);
    EXPECT_EQ(is_title_digraph(c.code), c.title_digraph);
  }
}

TEST_F(UnicodeTest, ToNfc) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  // With u, 0x308 and 0x301 the first two compose to 0xFC, which then takes 0x301 to give 0x1D8.
  // In a, 0x308, 0x323 the dot below sorts ahead of the diaeresis, so it composes with a to 0x1EA1
  // and 0x308 is left over. Invalid UTF-8 leaves the whole text alone, even the a and diaeresis in
  // front of it that would otherwise compose.
  const Case cases[] = {
      {"a and combining diaeresis", encoded({'a', 0x308}), encoded({0xE4})},
      {"a Finnish word in NFD", encoded({'K', 'a', 0x308, 'r', 'p', 'a', 0x308, 's', 'e', 't'}),
       encoded({'K', 0xE4, 'r', 'p', 0xE4, 's', 'e', 't'})},
      {"two marks composed in turn", encoded({'u', 0x308, 0x301}), encoded({0x1D8})},
      {"marks put in canonical order", encoded({'a', 0x308, 0x323}), encoded({0x1EA1, 0x308})},
      {"a mark with no composite stays", encoded({0xE4, 0x308}), encoded({0xE4, 0x308})},
      {"a lone mark stays", encoded({0x308, 'a'}), encoded({0x308, 'a'})},
      {"Kelvin sign to capital k", encoded({0x212A}), "K"},
      {"ohm sign to capital omega", encoded({0x2126}), encoded({0x3A9})},
      {"a composition exclusion", encoded({0x958}), encoded({0x915, 0x93C})},
      {"Hangul jamo to a syllable", encoded({0x1100, 0x1161}), encoded({0xAC00})},
      {"Hangul syllable and final", encoded({0xAC00, 0x11A8}), encoded({0xAC01})},
      {"Tamil two-part vowel", encoded({0xBC6, 0xBBE}), encoded({0xBCA})},
      {"Cyrillic short i in NFD", encoded({0x438, 0x306}), encoded({0x439})},
      {"Deseret stays", encoded({0x10400, 0x10428}), encoded({0x10400, 0x10428})},
      {"invalid UTF-8 stays", "a\xCC\x88\xFF", "a\xCC\x88\xFF"},
      {"a surrogate stays", "a\xCC\x88\xED\xA0\x80", "a\xCC\x88\xED\xA0\x80"},
      {"empty", "", ""},
  };
  // One buffer serves all the cases, so anything left over from a longer text would show up in the
  // next result.
  NfcBuffer work;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(to_nfc(c.input, work), c.expected);
    std::string text = c.input;
    // normalize_nfc rewrites its argument, hence the copy, and returns true only when the text
    // changed.
    EXPECT_EQ(normalize_nfc(text, work), c.input != c.expected);
    EXPECT_EQ(text, c.expected);
  }
}

// Texts already in NFC come back as themselves, and the quick check alone
// decides that, so the work areas are never touched.
TEST_F(UnicodeTest, NfcTextsAreReturnedUntouched) {
  const std::string texts[] = {
      "talo",
      encoded({'p', 0xE4, 0xE4, 'l', 'l', 0xE4}),           // Finnish
      encoded({0x130, 's', 't', 'a', 'n', 'b', 'u', 'l'}),  // Turkish capital dotted i
      encoded({0x49A, 0x430, 0x437, 0x430, 0x49B}),         // Kazakh
      encoded({0x3AC, 0x3BB, 0x3C6, 0x3B1}),                // Greek with tonos
      encoded({'V', 'i', 0x1EC7, 't'}),                     // Vietnamese
      encoded({0x1C5, 'a', 'k'}),                           // title-case digraph
      encoded({0x10400, 0x10428}),                          // Deseret
      encoded({0xAC00, 0xAC01}),                            // Hangul syllables
      encoded({0xE000, 0xF8FF}),                            // private use
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_TRUE(nfc_quick_check(text));
    // A new buffer for each text, since capacity left by an earlier one would hide or fake an
    // allocation.
    NfcBuffer work;
    EXPECT_EQ(to_nfc(text, work).data(), text.data());
    EXPECT_EQ(work.code_points.capacity(), 0u);
    // An empty std::string may already have capacity inside the object, so the baseline is that of
    // a new string rather than 0.
    EXPECT_EQ(work.text.capacity(), std::string().capacity());
  }
  // A text that needs the full composition but is already NFC also comes
  // back as itself.
  const std::string mark_kept = encoded({0xE4, 0x308});
  NfcBuffer work;
  // False from the quick check means undecided, not that the text is outside NFC: this text fails
  // the check, yet to_nfc below returns it as itself.
  EXPECT_FALSE(nfc_quick_check(mark_kept));
  EXPECT_FALSE(nfc_quick_check(U"\u00E4\u0308"));
  EXPECT_FALSE(nfc_quick_check(U"a\u0308"));
  EXPECT_TRUE(nfc_quick_check(U"p\u00E4\u00E4ll\u00E4"));
  EXPECT_FALSE(nfc_quick_check(std::u32string{'a', INVALID_CHAR}));
  EXPECT_EQ(to_nfc(mark_kept, work).data(), mark_kept.data());
}

TEST_F(UnicodeTest, WorkAreasAreReused) {
  NfcBuffer work;
  std::string long_word;
  for (int i = 0; i < 40; ++i) long_word += encoded({'a', 0x308});
  // Forty pairs of a and 0x308 take 120 bytes and compose to forty two-byte characters, hence 80.
  // That is more than common std::string implementations keep inside the object, so the text area
  // is on the heap before its address is noted.
  ASSERT_EQ(to_nfc(long_word, work).size(), 80u);
  const auto* points = work.code_points.data();
  const auto* text = work.text.data();
  EXPECT_EQ(to_nfc(encoded({'o', 0x308}), work), encoded({0xF6}));
  // The shorter text fits the capacity already there, so unchanged addresses show that neither
  // area was allocated again.
  EXPECT_EQ(work.code_points.data(), points);
  EXPECT_EQ(work.text.data(), text);
}

#ifdef VARNO_HAVE_UTF8PROC

// The library function takes a zero-terminated string, so text must hold no zero byte, and the
// loops below start at code 1 for that reason.
std::string library_form(const std::string& text,
                         utf8proc_uint8_t* (*normalise)(const utf8proc_uint8_t*)) {
  utf8proc_uint8_t* result = normalise(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
  if (result == nullptr) return "(failed)";
  std::string out(reinterpret_cast<const char*>(result));
  // utf8proc allocates the result with malloc and leaves it to the caller to free, which has to
  // wait until out has its copy.
  std::free(result);
  return out;
}

// The quick check passes a character only when NFC leaves it as it is alone
// and it is no later part of the decomposition of a character that composes
// back, so nothing before it can compose with it: checked over all of Unicode
// against the library's own normal forms.
TEST_F(UnicodeTest, QuickCheckIsSoundForEveryCodePoint) {
  std::vector<bool> follows(0x110000, false);
  std::vector<char32_t> inert;
  for (char32_t code = 1; code <= 0x10FFFF; ++code) {
    // Surrogates have no UTF-8 form, so encoded would give an empty text and the comparisons would
    // say nothing about the code.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const std::string one = encoded({code});
    const std::string nfd = library_form(one, utf8proc_NFD);
    // Only what composes back (a primary composite) has parts that compose.
    if (nfd == one || library_form(one, utf8proc_NFC) != one) continue;
    // Starts behind the first character of the decomposition, as only the later ones attach to
    // something before them. For 0x1D8, which decomposes to u, 0x308 and 0x301, this marks the two
    // accents and not the u.
    for (std::size_t pos = decode_char(nfd, 0).length; pos < nfd.size();) {
      const DecodedChar c = decode_char(nfd, pos);
      follows[c.code] = true;
      pos += c.length;
    }
  }
  for (char32_t code = 1; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const bool passes = nfc_quick_check(encoded({code}));
    // The check of decoded characters decides as the check of their text.
    ASSERT_EQ(nfc_quick_check(std::u32string_view(&code, 1)), passes)
        << std::hex << static_cast<std::uint32_t>(code);
    if (passes) inert.push_back(code);
  }
  // A quick check that refused everything would pass the loop below without testing anything, so a
  // large number of accepted characters is required first.
  ASSERT_GT(inert.size(), 100000u);
  for (const char32_t code : inert) {
    const std::string one = encoded({code});
    // Needs follows filled from every code point, which is why the first loop runs to its end
    // beforehand. The diaeresis 0x308, for example, is marked there, so it must not be among the
    // accepted characters.
    ASSERT_FALSE(follows[code]) << std::hex << static_cast<std::uint32_t>(code);
    // Catches characters that change on their own, such as the Kelvin sign, whose NFC is a plain
    // K.
    ASSERT_EQ(library_form(one, utf8proc_NFC), one) << std::hex << static_cast<std::uint32_t>(code);
  }
}

#endif

}  // namespace
}  // namespace varno
