#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <set>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/fst/sample_fsts.h"
#include "tests/support/lexicon/g2p_model.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/g2p/fst_g2p.h"
#include "vocalis/lexicon/g2p/phonotactic_grammar.h"

namespace speech::tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;
using nlp_fst::SymbolTable;
using test_support::SmallDefinitions;
using test_support::SmallPhonology;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using test_support::kSmallPhonemes;

SymbolTable Symbols(const std::string& names) {
  SymbolTable table;
  table.AddSymbol("<eps>", 0);
  for (const std::string& name : SplitAtSpaces(names)) table.AddSymbol(name);
  return table;
}

StdVectorFst Grammar(const Phonology& phonology,
                     const SymbolTable& phonemes = Symbols(kSmallPhonemes)) {
  StdVectorFst grammar;
  EXPECT_TRUE(PhonotacticGrammarCompiler(&phonology, &phonemes, &grammar).Compile());
  return grammar;
}

// Follows every path of the labels through the grammar, which has no epsilons.
bool Accepts(const StdVectorFst& grammar, const std::string& phonemes) {
  std::set<nlp_fst::StateId> states;
  if (grammar.Start() != nlp_fst::kNoStateId) states.insert(grammar.Start());
  for (const std::string& phoneme : SplitAtSpaces(phonemes)) {
    const int64_t label = grammar.InputSymbols()->Find(phoneme);
    std::set<nlp_fst::StateId> next;
    for (const nlp_fst::StateId state : states) {
      for (const StdArc& arc : nlp_fst::Arcs(grammar, state)) {
        if (arc.ilabel == label) next.insert(arc.nextstate);
      }
    }
    states = std::move(next);
  }
  for (const nlp_fst::StateId state : states) {
    if (grammar.Final(state) == nlp_fst::TropicalWeight::One()) return true;
  }
  return false;
}

// The small language: onsets of one consonant, p t k before l r, s before p t k (and r); codas of
// one consonant or n l before t s; N never an onset; i followed by n, o never by a coda k; I only
// in a closed syllable; the foreign onsets x and p s.
TEST(PhonotacticGrammar, AcceptsTheWordsThatThePhonologyAllows) {
  const StdVectorFst grammar = Grammar(SmallPhonology());
  for (const char* word : {"", "a", "k a", "p l a", "s t r a", "a N", "k a n t", "k a t a", "o t",
                           "o k a", "i n", "k i n a", "p I t", "x a", "p s a", "a k s a"}) {
    EXPECT_TRUE(Accepts(grammar, word)) << word;
  }
  for (const char* word : {"N a", "k", "l t a", "o k", "i", "i t", "p I", "a n l", "a p s"}) {
    EXPECT_FALSE(Accepts(grammar, word)) << word;
  }

  const uint64_t wanted = nlp_fst::kNoEpsilons | nlp_fst::kILabelSorted;
  EXPECT_EQ(grammar.Properties(wanted, true), wanted);
  EXPECT_EQ(grammar.InputSymbols()->Find("N"), Symbols(kSmallPhonemes).Find("N"));
  EXPECT_NE(grammar.OutputSymbols(), nullptr);
}

TEST(PhonotacticGrammar, RequiresAVowelOfPrimaryStressWhenTheLanguageDoes) {
  Phonology phonology;
  ASSERT_TRUE(phonology.Init(SmallDefinitions("single_primary_stress_required: true")));
  const StdVectorFst grammar = Grammar(phonology);
  for (const char* word : {"", "t a", "t @ t a", "t a t @", "t @ t @ t o"}) {
    EXPECT_TRUE(Accepts(grammar, word)) << word;
  }
  for (const char* word : {"t @", "t @ t @"}) EXPECT_FALSE(Accepts(grammar, word)) << word;

  // Without any vowel of primary stress, only the empty word remains.
  PhonologyDefinitions definitions = SmallDefinitions("single_primary_stress_required: true");
  definitions.mutable_stress_def(0)->set_stress(3);
  Phonology unstressable;
  ASSERT_TRUE(unstressable.Init(definitions));
  const StdVectorFst empty_only = Grammar(unstressable);
  EXPECT_TRUE(Accepts(empty_only, ""));
  EXPECT_FALSE(Accepts(empty_only, "t a"));
}

TEST(PhonotacticGrammar, LeavesOutPhonemesWithoutSymbols) {
  host::LogCapture log;
  const StdVectorFst grammar = Grammar(SmallPhonology(), Symbols("a e i o I @ p t k n N l r x"));
  EXPECT_TRUE(log.Contains("Missing symbol for phoneme: s"));
  EXPECT_TRUE(Accepts(grammar, "p a t"));
  for (const char* word : {"p a s", "s t r a", "p s a"}) {
    EXPECT_FALSE(Accepts(grammar, word)) << word;
  }
}

using test_support::G2pModelFile;
using test_support::G2pReading;

const std::vector<G2pReading> kReadings = {{"k", "k", 0}, {"a", "a", 0},           {"n", "N", 0},
                                           {"n", "n", 1}, {"e", "e", 0},           {"e", "@", 0.25},
                                           {"t", "t", 0}, {"\xED\x95\x9C", "a", 0}};

FstG2p LoadedG2p(const std::string& image = G2pModelFile(kReadings)) {
  FstG2p g2p;
  EXPECT_TRUE(g2p.Load(test_support::OpenBytes(image).get(), SmallPhonology()));
  return g2p;
}

// Every reading of the spelling, cheapest first among those that the grammar accepts.
std::string CheapestLegalReading(const StdVectorFst& grammar, const std::string& spelling) {
  float best_weight = std::numeric_limits<float>::infinity();
  std::string best;
  std::function<void(size_t, std::string, float)> extend = [&](size_t i, std::string phonemes,
                                                               float weight) {
    if (i == spelling.size()) {
      if (weight < best_weight && Accepts(grammar, phonemes)) {
        best_weight = weight;
        best = phonemes;
      }
      return;
    }
    for (const G2pReading& reading : kReadings) {
      if (reading.letter != spelling.substr(i, 1)) continue;
      extend(i + 1, phonemes.empty() ? reading.phoneme : phonemes + " " + reading.phoneme,
             weight + reading.weight);
    }
  };
  extend(0, "", 0);
  return best;
}

TEST(FstG2p, GivesTheCheapestReadingThatTheLanguageAllows) {
  const FstG2p g2p = LoadedG2p();
  Phonemes phonemes;
  ASSERT_TRUE(g2p.Generate("na", &phonemes, 0));
  EXPECT_THAT(phonemes, ElementsAre("n", "a"));  // N a would be cheaper, but N begins nothing.
  ASSERT_TRUE(g2p.Generate("an", &phonemes, 0));
  EXPECT_THAT(phonemes, ElementsAre("a", "N"));

  // Against every reading of every spelling of up to four letters.
  const std::string letters = "kanet";
  std::vector<std::string> spellings = {""};
  for (size_t start = 0; start < spellings.size() && spellings[start].size() < 4; ++start) {
    for (const char letter : letters) spellings.push_back(spellings[start] + letter);
  }
  for (const std::string& spelling : spellings) {
    ASSERT_TRUE(g2p.Generate(spelling, &phonemes, 0)) << spelling;
    EXPECT_EQ(JoinPhonemes(phonemes), CheapestLegalReading(g2p.grammar(), spelling)) << spelling;
  }
}

TEST(FstG2p, SkipsUnknownLettersAndReadsKoreanAsJamoOnlyInKorean) {
  const FstG2p g2p = LoadedG2p();
  Phonemes phonemes;
  ASSERT_TRUE(g2p.Generate("k?a#", &phonemes, 0));
  EXPECT_THAT(phonemes, ElementsAre("k", "a"));
  // In any other locale, the syllable U+D55C is one letter of the model.
  ASSERT_TRUE(g2p.Generate("k\xED\x95\x9C", &phonemes, 0));
  EXPECT_THAT(phonemes, ElementsAre("k", "a"));

  G2pDecoder korean("ko-KR");
  ASSERT_TRUE(korean.Load(test_support::OpenBytes(G2pModelFile(kReadings)).get()));
  StdVectorFst acceptor;
  ASSERT_TRUE(korean.MakeInputAcceptor("\xED\x95\x9C", true, &acceptor));
  EXPECT_EQ(acceptor.NumStates(), 1);  // Its three jamo are no letters of the model.
  host::LogCapture log;
  EXPECT_FALSE(korean.MakeInputAcceptor("\xED\x95\x9C", false, &acceptor));
  EXPECT_TRUE(log.Contains("\" has negative ID (invalid) !"));
  // A model of the jamo reads the syllable as its three letters.
  G2pDecoder jamo_reader("ko-KR");
  ASSERT_TRUE(jamo_reader.Load(
      test_support::OpenBytes(
          G2pModelFile({{"\xE1\x84\x92", "k"}, {"\xE1\x85\xA1", "a"}, {"\xE1\x86\xAB", "n"}}))
          .get()));
  Phonemes jamo;
  ASSERT_TRUE(jamo_reader.Decode("\xED\x95\x9C", false, nullptr, &jamo));
  EXPECT_THAT(jamo, ElementsAre("k", "a", "n"));
  G2pDecoder lower_case("ko-kr");
  ASSERT_TRUE(lower_case.Load(test_support::OpenBytes(G2pModelFile(kReadings)).get()));
  ASSERT_TRUE(lower_case.MakeInputAcceptor("\xED\x95\x9C", false, &acceptor));
  EXPECT_EQ(acceptor.NumStates(), 2);
}

TEST(FstG2p, RefusesModelsWithoutSymbols) {
  host::LogCapture log;
  FstG2p g2p;
  EXPECT_FALSE(g2p.Load(
      test_support::OpenBytes(G2pModelFile(kReadings, test_support::kSmallPhonemes, false)).get(),
      SmallPhonology()));
  EXPECT_TRUE(log.Contains("FST does not contain phoneme symbols!"));
  EXPECT_FALSE(g2p.Load(test_support::OpenBytes("not a model").get(), SmallPhonology()));
  EXPECT_TRUE(log.Contains("FST not loaded from file!"));
  Phonemes phonemes = {"stale"};
  EXPECT_FALSE(FstG2p().Generate("ka", &phonemes, 0));
  EXPECT_THAT(phonemes, IsEmpty());
}

}  // namespace
}  // namespace speech::tts
