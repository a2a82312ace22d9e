#include "driver/word_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_opener.h"
#include "driver/start_up.h"
#include "support/capture.h"
#include "support/no_console.h"

namespace varno {
namespace {

using testing::CapturedStream;
using testing::NoConsole;
using testing::TempDir;

// The example's rules with a lexicon of its own: a repeated entry gives a
// repeated result, and the class Dead leads to a section without entries
// (ERROR 803 on every word that reaches it).
const char LEXICON[] = R"lex(ALTERNATION NounEnd NUMBER
ALTERNATION CaseEnd CASE
ALTERNATION Dead NOWHERE
LEXICON INITIAL
pok     NounEnd  "N(stone)"
mata    NounEnd  "N(house)"
mat     NounEnd  "N(net)"
kelu    NounEnd  "N(river)"
siran   NounEnd  "N(bird)"
siran   NounEnd  "N(bird)"
zo      Dead     "Z"
ne      #        "and"
LEXICON NUMBER
0       CaseEnd  ""
+ur     CaseEnd  "+PL"
LEXICON CASE
0       #        ""
+ne     #        "+LOC"
END
)lex";

// c is read as k before analysis (celu is kelu), q as 9, which is no letter
// of the alphabet (ERROR 800 for every word with a q).
const char TEXT_CONTROL[] = "\\format \\\n\\ambig %\n\\ch 'c' 'k'\n\\ch 'q' '9'\n";

// Repeats of analysed words, of failures, of ERROR 800 and 803 words and of
// changed words, with capitals and markers around them.
const char TEXT[] =
    "\\h KELU\n\\p Siran siran kelune pogur, matur. Zorba zorba celu Celu kelu\n"
    "qara qara zo zo ne ne kelune pogur siran matur zorba qara zo celu.\n";

struct LoopRun {
  int status = -1;
  std::string database, out, err, log;
  std::size_t hits = 0;
};

LoopRun run_words(const TempDir& dir, const std::string& tag, std::size_t cache_entries,
                  const std::string& control = "lang.ctl") {
  const std::string folder = dir.path().string() + "/";
  ProgramState state;
  state.settings.control_file = folder + control;
  state.settings.input_file = folder + "text.txt";
  state.settings.output_file = folder + tag + ".db";
  state.settings.log_file_name = folder + tag + ".log";
  CapturedStream out;
  CapturedStream err;
  NoConsole console;
  FileDialogue dialogue{stdin, err.get(), &console};
  LoopRun run;
  EXPECT_EQ(start_up(state, dialogue, out.get(), err.get()), 0) << err.contents();
  ResultCache cache(cache_entries);
  run.status = process_words(state, dialogue, {out.get(), err.get(), true}, cache);
  state.settings.log_stream.reset();
  run.database = testing::read_file(folder + tag + ".db");
  run.log = testing::read_file(folder + tag + ".log");
  run.out = out.contents();
  run.err = err.contents();
  run.hits = cache.hits();
  return run;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The example's rules and LEXICON with the text control `text_control`,
// as NAME.ctl (with NAME.tin); `changes` are the control file's last fields.
void write_language(const TempDir& dir, const std::string& name, const std::string& text_control,
                    const std::string& changes) {
  const std::string examples = std::string(VARNO_TEST_DIR) + "/../examples/";
  const std::string folder = dir.path().string() + "/";
  dir.write("lang.rul", testing::read_file(examples + "tiru.rul"));
  dir.write("lang.lex", LEXICON);
  dir.write(name + ".tin", text_control);
  dir.write(name + ".ctl", "\\rules " + folder + "lang.rul\n\\lexicon " + folder +
                               "lang.lex\n\\textin " + folder + name + ".tin\n" + changes);
}

TEST(WordLoop, CachedResultsChangeNoByteOfTheRun) {
  TempDir dir;
  write_language(dir, "lang", TEXT_CONTROL, "\\ach '+' '.'\n\\dch '+' '-'\n");
  dir.write("text.txt", TEXT);

  const LoopRun plain = run_words(dir, "plain", 0);
  ASSERT_EQ(plain.status, 0);
  EXPECT_EQ(plain.hits, 0u);
  // The fixture shows what it is meant to: repeated results dropped, and
  // every failure and every message for every word (ERROR 803 twice per zo).
  EXPECT_EQ(count(plain.database, "\\a %2%N(bird)%N(bird)%\n"), 0u);
  EXPECT_EQ(count(plain.database, "\\a N(bird)\n"), 3u);
  EXPECT_EQ(count(plain.database, "\\a N(river).LOC\n"), 2u);
  EXPECT_EQ(count(plain.database, "\\d kelu\n"), 5u);
  EXPECT_EQ(count(plain.err, "AF: zorba [zorba]\n"), 3u);
  EXPECT_EQ(count(plain.err, "ERROR 800"), 3u);
  EXPECT_EQ(count(plain.log, "contains character not in alphabet"), 3u);
  EXPECT_EQ(count(plain.err, "ERROR 803"), 6u);
  EXPECT_EQ(count(plain.out, "AF: qara [9ara]\n"), 3u);

  // A large cache, and caches small enough to evict all the time.
  for (const std::size_t entries : {RESULT_CACHE_ENTRIES, std::size_t{1}, std::size_t{2}}) {
    SCOPED_TRACE(entries);
    const LoopRun cached = run_words(dir, "cached" + std::to_string(entries), entries);
    EXPECT_EQ(cached.status, 0);
    EXPECT_EQ(cached.database, plain.database);
    EXPECT_EQ(cached.out, plain.out);
    EXPECT_EQ(cached.err, plain.err);
    EXPECT_EQ(cached.log, plain.log);
    if (entries > 2) {
      EXPECT_GE(cached.hits, 8u);
    }
  }
}

// Where reading writes nothing, the loop reads the next word before it
// writes out the last one. A text change that never applies switches that
// off and must change no byte: the recognizer's messages for a word still
// come after the previous word's dot or AF line, and the count after all.
TEST(WordLoop, ReadingAheadChangesNoByteOfTheRun) {
  TempDir dir;
  // 9 forms words but is no letter of the alphabet: ERROR 800.
  write_language(dir, "ahead", "\\format \\\n\\ambig %\n\\wfc 9\n", "\\ach '+' '.'\n");
  write_language(dir, "after", "\\format \\\n\\ambig %\n\\wfc 9\n\\ch 'y' 'y'\n",
                 "\\ach '+' '.'\n");
  // Failures, ERROR 800 (9) and 803 (zo) words right after analysed ones,
  // and a text that ends in a word without a line break.
  dir.write("text.txt", "\\p kelu zo kelu 9ara zorba kelune zo. Siran 9ara\nne zo kelu");

  for (const std::size_t entries : {RESULT_CACHE_ENTRIES, std::size_t{0}}) {
    SCOPED_TRACE(entries);
    const std::string tag = std::to_string(entries);
    const LoopRun ahead = run_words(dir, "ahead" + tag, entries, "ahead.ctl");
    const LoopRun after = run_words(dir, "after" + tag, entries, "after.ctl");
    ASSERT_EQ(ahead.status, 0);
    EXPECT_GE(count(ahead.err, "ERROR 803"), 3u);
    EXPECT_EQ(count(ahead.err, "ERROR 800"), 2u);
    EXPECT_EQ(count(ahead.log, "AF: 9ara [9ara]\n"), 2u);
    EXPECT_NE(ahead.err.find("processed"), std::string::npos);
    EXPECT_EQ(count(ahead.out, "AF: zorba [zorba]\n"), 1u);
    EXPECT_EQ(ahead.database, after.database);
    EXPECT_EQ(ahead.out, after.out);
    EXPECT_EQ(ahead.err, after.err);
    EXPECT_EQ(ahead.log, after.log);
  }
}

}  // namespace
}  // namespace varno
