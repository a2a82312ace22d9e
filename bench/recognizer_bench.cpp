// Recognition speed on a generated language: 8 rules over a 30-letter
// alphabet (deletion of the morpheme boundary, y:i, e:0 elision, e
// epenthesis, k:g between vowels, final devoicing, no initial boundary
// letter, and a harmony constraint), 60,000 roots in INITIAL with noun and
// verb suffix classes, and 100,000 words of which half have analyses. The
// files are written and loaded through the ordinary loaders once; each
// iteration recognizes every word of the list, and the allocations made
// while doing so are counted (the results' strings are the only ones).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "allocation_counter.h"
#include "lexicon/lexicon_loader.h"
#include "recognizer/recognizer.h"
#include "rules/rules_loader.h"

namespace {

constexpr int ROOTS = 60000;
constexpr int WORDS = 100000;
// One byte a letter, the three above ASCII included, so indexing a string by a random number
// always gives a whole letter.
const std::string VOWELS = "aeiou\xe4\xf6\xfc";
const std::string CONSONANTS = "bcdfghjklmnpqrstvwxyz";
// Has to follow the two strings it joins, as they are initialized in this order. The + stays last:
// make_candidate leaves it out by drawing from the first 29.
const std::string LETTERS = VOWELS + CONSONANTS + "+";  // 30 letters

// The bytes above ASCII stand in ordinary literals between the raw ones, because a raw literal
// does not read \x escapes. The one state of the first table keeps all 36 pairs, so it forbids
// none of them; the later tables restrict them. In the y:i table, for instance, y:i leads to state
// 2, where only +:0 goes on. The numbers after a rule's name are its states and columns and must
// match the rows below.
const char RULES_TEXT[] = R"(ALPHABET abcdefghijklmnopqrstuvwxyz + )"
                          "\xe4\xf6\xfc"
                          R"(
NULL 0
ANY @
BOUNDARY #
SUBSET V a e i o u )"
                          "\xe4\xf6\xfc"
                          R"(
SUBSET B a o u
SUBSET F )"
                          "\xe4\xf6\xfc"
                          R"(
RULE |pairs| 1 36
a b c d e f g h i j k l m n o p q r s t u v w x y z )"
                          "\xe4 \xf6 \xfc"
                          R"( + y e 0 k d #
a b c d e f g h i j k l m n o p q r s t u v w x y z )"
                          "\xe4 \xf6 \xfc"
                          R"( 0 i 0 e g t #
1: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1

RULE |y:i before the boundary| 2 4
y y + @
i @ 0 @
1: 2 1 1 1
2. 0 0 1 0

RULE |e:0 before the boundary and a vowel| 3 4
e + V @
0 0 @ @
1: 2 1 1 1
2. 0 3 0 0
3. 0 0 1 0

RULE |0:e only after the boundary| 2 3
+ 0 @
0 e @
1: 2 0 1
2: 2 1 1

RULE |k:g between vowels across the boundary| 4 5
V k k + @
@ g @ 0 @
1: 2 0 1 1 1
2: 2 3 1 1 1
3. 0 0 0 4 0
4. 2 0 0 0 0

RULE |d:t at the end of the word| 2 4
d d # @
t @ # @
1: 2 1 1 1
2. 0 0 1 0

RULE |no boundary letter first| 2 3
# + @
# 0 @
1: 2 1 1
2: 1 0 1

RULE |no front vowel after a back vowel| 2 3
B F @
@ @ @
1: 2 1 1
2: 2 0 2
END
)";

// A noun root may go to PLURAL or straight to CASE, and a plural goes on to CASE, so root+ler+de
// and root+de are both built; a verb root needs a tense and then a person. The entries with form 0
// let a word end without a further suffix.
const char SUFFIXES_TEXT[] = R"(
ALTERNATION Noun PLURAL CASE
ALTERNATION Case CASE
ALTERNATION Verb TENSE
ALTERNATION Person PERSON
LEXICON PLURAL
+ler Case /.PL/
+lar Case /.PL/
LEXICON CASE
0 # //
+de # /.LOC/
+den # /.ABL/
+e # /.DAT/
+i # /.ACC/
+in # /.GEN/
LEXICON TENSE
+di Person /.PST/
+iyor Person /.PROG/
+ecek Person /.FUT/
+ir Person /.AOR/
LEXICON PERSON
0 # /.3SG/
+m # /.1SG/
+n # /.2SG/
+k # /.1PL/
)";

struct Root {
  std::string form;
  bool verb;
};

// Two or three syllables of consonant, vowel and an optional consonant, thus 4 to 9 letters.
// Harmony is not looked at: a root such as kabü breaks the last rule by itself.
std::string make_root(std::mt19937& random) {
  std::string root;
  const int syllables = 2 + static_cast<int>(random() % 2);
  for (int s = 0; s < syllables; ++s) {
    root += CONSONANTS[random() % CONSONANTS.size()];
    root += VOWELS[random() % VOWELS.size()];
    if (random() % 2) root += CONSONANTS[random() % CONSONANTS.size()];
  }
  return root;
}

// A surface candidate: the root and a random choice of suffixes, with the
// boundary letters left out. Many break a rule; the recognizer sorts them.
std::string make_candidate(std::mt19937& random, const Root& root) {
  // The suffixes of SUFFIXES_TEXT without their +, to be kept in step with it. They are joined
  // with no sound change: batak and e give batake, where the k:g rule asks for batage.
  static const char* const noun_suffixes[] = {"", "de", "den", "e", "i", "in"};
  static const char* const tenses[] = {"di", "iyor", "ecek", "ir"};
  static const char* const persons[] = {"", "m", "n", "k"};
  std::string word = root.form;
  if (root.verb) {
    word += tenses[random() % 4];
    word += persons[random() % 4];
  } else {
    if (random() % 3 == 0) word += random() % 2 ? "ler" : "lar";
    word += noun_suffixes[random() % 6];
  }
  // One word in four gets a random letter at a random place. A root has at least four letters, so
  // the remainder by word.size() is never by zero.
  if (random() % 4 == 0) word[random() % word.size()] = LETTERS[random() % 29];
  return word;
}

// When loaded is false, words is empty and analysed is 0, so loaded has to be tested first.
struct Fixture {
  varno::Language language;
  std::vector<std::string> words;
  int analysed = 0;
  bool loaded = false;
};

// The seed is fixed and one generator serves roots, candidates and shuffle in turn; an added draw
// changes everything drawn after it.
std::unique_ptr<Fixture> make_fixture() {
  auto fixture = std::make_unique<Fixture>();
  std::mt19937 random(11);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process number keeps two runs at the same time from writing over each other's files.
  const std::string stem = "varno_recognizer_bench_" + std::to_string(::getpid());
  const std::filesystem::path rules_file = dir / (stem + ".rul");
  const std::filesystem::path lexicon_file = dir / (stem + ".lex");
  std::vector<Root> roots;
  {
    // The block closes both streams, which writes out their buffers before the loaders open the
    // files.
    std::ofstream rules(rules_file, std::ios::binary);
    rules << RULES_TEXT;
    std::ofstream lexicon(lexicon_file, std::ios::binary);
    lexicon << SUFFIXES_TEXT << "LEXICON INITIAL\n";
    std::unordered_set<std::string> seen;  // homographs are rare in real lexicons
    // Over 13 million two-syllable roots are possible against 60,000 wanted, so the redrawing of a
    // root already seen ends soon.
    for (int r = 0; r < ROOTS; ++r) {
      std::string form = make_root(random);
      while (!seen.insert(form).second) form = make_root(random);
      roots.push_back({std::move(form), random() % 3 == 0});
      // Reads the form from roots.back(), as `form` has been moved from. The number r makes every
      // root's gloss distinct.
      lexicon << roots.back().form << (roots.back().verb ? " Verb /v" : " Noun /n") << r << "/\n";
    }
  }
  std::FILE* err =
      std::fopen(std::getenv("VARNO_BENCH_MESSAGES") ? "/dev/stderr" : "/dev/null", "w");
  // The rules come first: the lexicon is loaded into the same language, which by then needs its
  // alphabet and boundary symbol.
  fixture->loaded = varno::load_rules(rules_file.string(), fixture->language.rules, ';', err) &&
                    varno::load_lexicon(lexicon_file.string(), fixture->language, ';', err);
  std::filesystem::remove(rules_file);
  std::filesystem::remove(lexicon_file);
  if (!fixture->loaded) {
    std::fclose(err);
    return fixture;
  }

  // Half the list from candidates with analyses, half from those without.
  varno::Recognizer recognizer(fixture->language);
  varno::RecognitionResults results;
  std::vector<std::string> with;
  std::vector<std::string> without;
  // Words for a list that is already full are dropped. The loop ends only when both lists hold
  // 50,000, so a change to the rules or suffixes must leave candidates of both kinds.
  while (with.size() < WORDS / 2 || without.size() < WORDS / 2) {
    std::string word = make_candidate(random, roots[random() % roots.size()]);
    recognizer.recognize(word, false, nullptr, err, results);
    std::vector<std::string>& into = results.empty() ? without : with;
    if (into.size() < WORDS / 2) into.push_back(std::move(word));
  }
  std::fclose(err);
  // Counted before `with` is moved from in the next line.
  fixture->analysed = static_cast<int>(with.size());
  fixture->words = std::move(with);
  fixture->words.insert(fixture->words.end(), without.begin(), without.end());
  // Mixes the two halves, which would otherwise be measured as one block of successes and one of
  // failures.
  std::shuffle(fixture->words.begin(), fixture->words.end(), random);
  return fixture;
}

// Built at the first call and kept, so the library's repeated calls of the benchmark function do
// not load and sort the words again.
const Fixture& fixture() {
  static const std::unique_ptr<Fixture> built = make_fixture();
  return *built;
}

void BM_RecognizeWords(benchmark::State& state) {
  const Fixture& data = fixture();
  if (!data.loaded) {
    state.SkipWithError("the generated language did not load");
    return;
  }
  varno::Recognizer recognizer(data.language);
  varno::RecognitionResults results;
  std::FILE* err = std::fopen("/dev/null", "w");
  std::size_t analyses = 0;
  for (const std::string& word : data.words) {  // let the buffers and the memo reach their size
    recognizer.recognize(word, false, nullptr, err, results);
  }
  // Read after the warm-up pass, so the growth of the buffers is not counted.
  const long before = allocations.load();
  for (auto _ : state) {
    for (const std::string& word : data.words) {
      recognizer.recognize(word, false, nullptr, err, results);
      analyses += results.size();
    }
  }
  // Read before the counters are stored below, since storing them allocates too.
  const long allocated = allocations.load() - before;
  std::fclose(err);
  benchmark::DoNotOptimize(analyses);
  // 200,000 allocations in 2 iterations over 100,000 words give 1 per word.
  state.counters["allocations_per_word"] = static_cast<double>(allocated) /
                                           static_cast<double>(state.iterations()) /
                                           static_cast<double>(data.words.size());
  // Multiplied in 64 bits: at 100,000 words, a 32-bit product would overflow after 21,474
  // iterations.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.words.size()));
  state.counters["words"] = static_cast<double>(data.words.size());
  state.counters["with_analyses"] = data.analysed;
  state.counters["roots"] = ROOTS;
  state.counters["rules"] = static_cast<double>(data.language.rules.rules.size());
  state.counters["feasible_pairs"] = data.language.rules.feasible_count;
}
BENCHMARK(BM_RecognizeWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
