#include <gmock/gmock.h>

#include <map>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/pronounce/chain/g2p_mappers.h"
#include "vocalis/pronounce/chain/phrase_pronounce.h"
#include "vocalis/pronounce/chain/sandhi.h"
#include "vocalis/pronounce/chain/word_pronounce.h"
#include "vocalis/pronounce/chain/word_splitters.h"

namespace speech::tts {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<Word> Spelled(const std::vector<std::string>& spellings) {
  std::vector<Word> words;
  for (const std::string& spelling : spellings) words.emplace_back().set_spelling(spelling);
  return words;
}

TEST(ChineseSandhi, RaisesALowToneBeforeALowToneWithinAndAcrossWords) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"m a3", "n i3"}, {"m a2", "n i3"}},
      {{"a3", "a3", "a3"}, {"a2", "a2", "a3"}},
      {{"a3 . a3 . a3"}, {"a2 . a2 . a3"}},
      {{"a3", "sil", "a3"}, {"a3", "sil", "a3"}},
      {{"h ao3 . x ue1", "m a3"}, {"h ao3 . x ue1", "m a3"}},
  };
  for (const Case& c : cases) {
    Utterance utterance;
    ChinesePhraseSandhi sandhi;
    ASSERT_TRUE(sandhi.Init(true, &utterance));
    std::vector<std::string> texts = c.before;
    EXPECT_TRUE(sandhi.Apply(Spelled(std::vector<std::string>(texts.size())), &texts));
    EXPECT_THAT(texts, ElementsAreArray(c.after)) << c.before[0];
  }

  // Each change is one line, the word's own first, then the one across the boundary.
  Utterance utterance;
  ChinesePhraseSandhi sandhi;
  ASSERT_TRUE(sandhi.Init(true, &utterance));
  std::vector<std::string> texts = {"a3 . a3", "a3"};
  ASSERT_TRUE(sandhi.Apply(Spelled({"", ""}), &texts));
  const auto& lines = utterance.diagnostics().textnorm().stream_diagnostics(0).operation();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].code_diagnostic(),
            "Third tone sanhi within a word changing pron [a3 . a3] into [a2 . a3].");
  EXPECT_EQ(lines[1].code_diagnostic(),
            "Third tone sanhi between words changing pron [a2 . a3] into [a2 . a2] before pron "
            "[a3].");
}

class FinnishSandhiRules : public testing::Test {
 protected:
  FinnishSandhiRules() {
    speech::tts::FinnishSandhiRules rules;
    auto* e = rules.add_suffix_rule();
    e->set_spelling("le");
    e->set_long_word_only(true);
    auto* s = rules.add_suffix_rule();
    s->set_spelling("ne");
    s->set_gemination_only(true);
    data_.Set({"tule"}, {"kone"}, rules);
  }

  std::vector<std::string> Phrase(const std::vector<std::string>& spellings,
                                  std::vector<std::string> texts) {
    FinnishPhraseSandhi sandhi;
    CHECK(sandhi.Init(false, &data_, &utterance_));
    EXPECT_TRUE(sandhi.Apply(Spelled(spellings), &texts));
    return texts;
  }

  Utterance utterance_;
  FinnishSandhiData data_;
};

TEST_F(FinnishSandhiRules, GeminateOrGlottaliseAfterTheWordsThatTriggerThem) {
  // A glottalizing word does both.
  EXPECT_THAT(Phrase({"tule", "kala"}, {"t u1 . l e0", "k a1 . l a0"}),
              ElementsAre("t u1 . l e0 k", "k a1 . l a0"));
  EXPECT_THAT(Phrase({"tule", "auto"}, {"t u1 . l e0", "au1 . t o0"}),
              ElementsAre("t u1 . l e0 gl", "au1 . t o0"));
  // "le" geminates only in long words; "ne" never glottalises; an exception word does nothing.
  EXPECT_THAT(Phrase({"vale", "kala"}, {"v a1 . l e0", "k a1 . l a0"}),
              ElementsAre("v a1 . l e0", "k a1 . l a0"));
  EXPECT_THAT(Phrase({"avale", "kala"}, {"a1 . v a0 . l e0", "k a1 . l a0"}),
              ElementsAre("a1 . v a0 . l e0 k", "k a1 . l a0"));
  EXPECT_THAT(Phrase({"hane", "auto", "kala"}, {"h a1 . n e0", "au1 . t o0", "k a1"}),
              ElementsAre("h a1 . n e0", "au1 . t o0", "k a1"));
  EXPECT_THAT(Phrase({"sane", "kala"}, {"s a1 . n e0", "k a1"}),
              ElementsAre("s a1 . n e0 k", "k a1"));
  EXPECT_THAT(Phrase({"kone", "kala"}, {"k o1 . n e0", "k a1"}),
              ElementsAre("k o1 . n e0", "k a1"));
}

TEST(FinnishGemination, TriesTheNextRuleWhenARuleForLongWordsMeetsAShortOne) {
  speech::tts::FinnishSandhiRules rules;
  auto* long_only = rules.add_suffix_rule();
  long_only->set_spelling("le");
  long_only->set_long_word_only(true);
  rules.add_suffix_rule()->set_spelling("ale");
  FinnishSandhiData data;
  data.Set({}, {}, rules);
  Utterance utterance;
  FinnishPhraseSandhi sandhi;
  ASSERT_TRUE(sandhi.Init(false, &data, &utterance));
  std::vector<std::string> texts = {"v a1 . l e0", "k a1", "t u1 . l e0", "k a1"};
  EXPECT_TRUE(sandhi.Apply(Spelled({"vale", "kala", "tule", "kala"}), &texts));
  EXPECT_THAT(texts, ElementsAre("v a1 . l e0 k", "k a1", "t u1 . l e0", "k a1"));
}

TEST_F(FinnishSandhiRules, BetweenThePartsOfAWordTakeTheSecondPartsStressAndNeverGlottalise) {
  FinnishWordSandhi sandhi;
  ASSERT_TRUE(sandhi.Init(false, &data_, &utterance_));
  std::vector<std::string> spellings = {"tule", "auto", "tule", "kala"};
  std::vector<std::string> texts = {"t u1 . l e0", "au1 . t o0", "t u1 . l e0", "k a1 . l a0"};
  EXPECT_TRUE(sandhi.Apply(Word(), &spellings, &texts));
  EXPECT_THAT(texts, ElementsAre("t u1 . l e0", "au0 . t o0", "t u0 . l e0 k", "k a0 . l a0"));
}

TEST_F(FinnishSandhiRules, LoadFromTheirFiles) {
  const auto rules = test_support::OpenBytes("suffix_rule { spelling: 'le' long_word_only: true }");
  const auto exceptions = test_support::OpenBytes("kone\n  vale \n\n");
  const auto glottalizing = test_support::OpenBytes("tule\n");
  FinnishSandhiData data;
  ASSERT_TRUE(data.Load(rules.get(), exceptions.get(), glottalizing.get()));
  EXPECT_THAT(data.exception_words(), ElementsAre("kone", "vale"));
  EXPECT_THAT(data.glottalizing_words(), ElementsAre("tule"));
  EXPECT_EQ(data.rules().suffix_rule_size(), 1);

  const auto bad = test_support::OpenBytes("suffix_rule {");
  const host::LogCapture log;
  EXPECT_FALSE(FinnishSandhiData().Load(bad.get(), exceptions.get(), glottalizing.get()));
  EXPECT_TRUE(log.Contains("Could not read or parse germinates rules."));
}

TEST(GrammarWordSandhi, GivesEachPartBackAsManySyllablesAsItHadAndTheRestToTheLast) {
  using namespace nlp_fst::rules;
  const auto grammar =
      MakeGrammar({{"COMPOUND", Cross("a1 . b / c / d . e", "a1 . b . c . d . e . f")}});
  Utterance utterance;
  GrmWordSandhi sandhi;
  ASSERT_TRUE(sandhi.Init(false, grammar.get(), &utterance));
  std::vector<std::string> spellings(3);
  std::vector<std::string> texts = {"a1 . b", "c", "d . e"};
  EXPECT_TRUE(sandhi.Apply(Word(), &spellings, &texts));
  EXPECT_THAT(texts, ElementsAre("a1 . b", "c", "d . e . f"));

  texts = {"x"};
  const host::LogCapture log;
  EXPECT_FALSE(sandhi.Apply(Word(), &spellings, &texts));
  EXPECT_TRUE(log.Contains("Error rewriting pronunciation: x"));

  const auto empty = MakeGrammar({});
  EXPECT_FALSE(GrmWordSandhi().Init(false, empty.get(), &utterance));
  EXPECT_TRUE(log.Contains("Grammar must contain FST \"COMPOUND\""));
}

TEST(GrammarMapper, SplitsTheRulesOutputIntoPhonemes) {
  using namespace nlp_fst::rules;
  const auto grammar = MakeGrammar({{"PRONUNCIATION_RULES_TTS", Cross("kata", "k a1 t a0")}});
  Utterance utterance;
  GrmG2pMapper mapper;
  ASSERT_TRUE(mapper.Init(false, grammar.get(), &utterance));
  std::vector<std::string> phonemes;
  ASSERT_TRUE(mapper.Map("kata", &phonemes));
  EXPECT_THAT(phonemes, ElementsAre("k", "a1", "t", "a0"));
  EXPECT_FALSE(mapper.Map("pi", &phonemes));
  EXPECT_FALSE(NoopG2pMapper().Map("kata", &phonemes));
}

// Pronounces the spellings that it knows.
class KnownParts : public PronounceAlgorithm<ComponentPronounce> {
 public:
  explicit KnownParts(std::map<std::string, std::string> known)
      : PronounceAlgorithm("KnownParts"), known_(std::move(known)) {}

  bool PronounceWord(Word*, LexicalWord*) override { return false; }
  bool PronounceComponent(const Word&, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override {
    asked.push_back(spelling);
    const auto found = known_.find(spelling);
    if (found == known_.end()) return false;
    *pronunciation = test_support::SmallPronunciation(found->second);
    return true;
  }

  std::vector<std::string> asked;

 private:
  std::map<std::string, std::string> known_;
};

TEST(AffixSplitter, TakesTheLongestPrefixAndSuffixAndPronouncesTheBase) {
  const auto file = test_support::OpenBytes(
      "affix { spelling: 'ta' pron: 't a1' type: PREFIX }"
      " affix { spelling: 'tapas' pron: 't a1 . p a0 s' type: PREFIX }"
      " affix { spelling: 'ni' pron: 'n i1' type: SUFFIX }"
      " affix { spelling: 'ni' pron: 'n i1' type: PREFIX }"
      " affix { spelling: 'kala' pron: 'k a1 . l a2' }");
  AffixWordSplitterData data;
  const host::LogCapture log;
  ASSERT_TRUE(data.Load(file.get()));
  EXPECT_TRUE(log.Contains("without type!"));
  EXPECT_EQ(data.prefixes().front().spelling(), "tapas");

  struct Case {
    const char* spelling;
    bool split;
    std::vector<std::string> spellings;
  };
  for (const Case& c :
       {Case{"tapaskoni", true, {"tapas", "ko", "ni"}}, Case{"tapas", true, {"tapas", ""}},
        Case{"kota", false, {}}, Case{"tasoni", false, {}}}) {
    Utterance utterance;
    auto parts = std::make_unique<KnownParts>(
        std::map<std::string, std::string>{{"ko", "k o1"}, {"", "@0"}});
    AffixWordSplitter splitter;
    ASSERT_TRUE(splitter.Init(false, std::move(parts), &data, &utterance));
    std::vector<std::string> spellings = {"old"};
    std::vector<std::string> texts;
    EXPECT_EQ(splitter.Split(Word(), c.spelling, &spellings, &texts), c.split) << c.spelling;
    if (c.split) {
      EXPECT_THAT(spellings, ElementsAreArray(c.spellings)) << c.spelling;
    }
  }

  const auto twice = test_support::OpenBytes(
      "affix { spelling: 'ni' type: SUFFIX } affix { spelling: 'ni' type: SUFFIX }");
  EXPECT_FALSE(AffixWordSplitterData().Load(twice.get()));
  EXPECT_TRUE(log.Contains("Duplicate affix entries for spelling [ni]."));
}

TEST(CompoundSplitter, CutsAtTheFirstCharacterThatLeavesTwoPronounceableParts) {
  struct Case {
    const char* spelling;
    bool hyphens;
    bool split;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"katapi", false, false, {}},  // Shorter than twice the minimum of 4.
      {"katapisa", false, true, {"kata", "pisa"}},
      {"katatopisa", false, true, {"kata", "topisa", "katat", "katato", "pisa"}},
      {"kata-pisa", true, true, {"kata", "pisa"}},
      {"kata-pi-sa", true, false, {"kata", "-pi-sa", "kata-", "kata-p"}},
  };
  for (const Case& c : cases) {
    Utterance utterance;
    TextnormParams params;
    params.set_compound_boundaries_at_hyphens(c.hyphens);
    auto parts = std::make_unique<KnownParts>(std::map<std::string, std::string>{
        {"kata", "k a1 . t a2"}, {"katato", "k a1 . t a2 . t o2"}, {"pisa", "p i1 . s a2"}});
    KnownParts* asked = parts.get();
    CompoundWordSplitter splitter;
    ASSERT_TRUE(splitter.Init(false, params, std::move(parts), &utterance));
    std::vector<std::string> spellings;
    std::vector<std::string> texts;
    EXPECT_EQ(splitter.Split(Word(), c.spelling, &spellings, &texts), c.split) << c.spelling;
    EXPECT_THAT(asked->asked, ElementsAreArray(c.asked)) << c.spelling;
    ASSERT_EQ(spellings.size(), 2u);
    if (c.split) {
      EXPECT_EQ(texts[1], "p i1 . s a2");
    }
  }

  // With no minimum, the cuts run from before the first character to after the last.
  Utterance utterance;
  TextnormParams params;
  params.set_min_compound_segment_length(0);
  auto parts = std::make_unique<KnownParts>(std::map<std::string, std::string>{{"kata", "k a1"}});
  KnownParts* asked = parts.get();
  CompoundWordSplitter splitter;
  ASSERT_TRUE(splitter.Init(false, params, std::move(parts), &utterance));
  std::vector<std::string> spellings;
  std::vector<std::string> texts;
  EXPECT_FALSE(splitter.Split(Word(), "kata", &spellings, &texts));
  EXPECT_THAT(asked->asked, ElementsAre("", "k", "ka", "kat", "kata", ""));
}

// Cuts every spelling into the same parts.
class FixedParts : public WordSplitter {
 public:
  explicit FixedParts(std::vector<std::string> texts) : texts_(std::move(texts)) {}
  bool Split(const Word&, const std::string&, std::vector<std::string>* spellings,
             std::vector<std::string>* pronunciations) override {
    spellings->assign(texts_.size(), "part");
    *pronunciations = texts_;
    return true;
  }

 private:
  std::vector<std::string> texts_;
};

class NoWordSandhi : public WordSandhi {
 public:
  bool Apply(const Word&, std::vector<std::string>*, std::vector<std::string>*) override {
    return true;
  }
};

TEST(SplittingPronouncer, JoinsThePartsAndFailsWhenTheyMakeNoPronunciation) {
  struct Case {
    std::vector<std::string> parts;
    bool pronounced;
    const char* pronunciation;
  };
  for (const Case& c : {Case{{"k a1", "t a2"}, true, "k a1 . t a2"},
                        Case{{"k a1 a1", "t a2"}, false, ""}, Case{{"k a1", ""}, false, ""}}) {
    Utterance utterance;
    SplittingComponentPronounce splitting;
    ASSERT_TRUE(splitting.Init(false, std::make_unique<FixedParts>(c.parts),
                               std::make_unique<NoWordSandhi>(), &test_support::SmallPhonology(),
                               &utterance));
    Word word;
    word.set_spelling("kata");
    word.set_variant("xx-YY.0");
    LexicalWord entry;
    EXPECT_EQ(splitting.PronounceWord(&word, &entry), c.pronounced) << c.parts[0];
    LexicalPronunciation pronunciation = test_support::SmallPronunciation("o1");
    EXPECT_EQ(splitting.PronounceComponent(word, "kata", &pronunciation), c.pronounced);
    if (c.pronounced) {
      EXPECT_EQ(entry.GetId(), "kata_splitting_wp");
      EXPECT_EQ(entry.GetPronunciation("xx-YY.0")->ToString(), c.pronunciation);
      EXPECT_EQ(pronunciation.ToString(), c.pronunciation);
    } else {
      EXPECT_TRUE(entry.pronunciations().empty());
      EXPECT_EQ(pronunciation.ToString(), "o1");
    }
  }
}

// A phrase whose words are pronounced by splitting them into two parts each, and whose glottalizing
// words then take the next word's first consonant: parts and sandhi change how many syllables and
// phonemes each word has, and the structure must stay one tree.
TEST(SplittingAndSandhiChain, KeepTheUtteranceATree) {
  Utterance utterance;
  auto* structure = utterance.mutable_linguistic();
  for (const char* spelling : {"tule", "kata", "tule", "kata"}) {
    Word* word = structure->add_words();
    word->set_spelling(spelling);
    word->set_variant("xx-YY.0");
    word->mutable_links()->set_own_index(structure->words_size() - 1);
    word->mutable_links()->set_parent(0);
  }
  Token* token = structure->add_tokens();
  token->mutable_links()->set_own_index(0);
  token->mutable_links()->set_first_child(0);
  token->mutable_links()->set_last_child(3);

  auto splitting = std::make_unique<SplittingComponentPronounce>();
  ASSERT_TRUE(splitting->Init(
      false, std::make_unique<FixedParts>(std::vector<std::string>{"k a1 . t a2", "p i1"}),
      std::make_unique<NoWordSandhi>(), &test_support::SmallPhonology(), &utterance));
  auto words = std::make_unique<WordwisePhrasePronounce>();
  ASSERT_TRUE(
      words->Init(false, std::move(splitting), &test_support::SmallPhonology(), &utterance));
  FinnishSandhiData data;
  data.Set({"tule"}, {}, speech::tts::FinnishSandhiRules());
  auto sandhi = std::make_unique<FinnishPhraseSandhi>();
  ASSERT_TRUE(sandhi->Init(false, &data, &utterance));
  auto modifier = std::make_unique<SandhiPhrasePronounceModifier>();
  ASSERT_TRUE(modifier->Init(false, std::move(sandhi), &utterance));
  std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers;
  modifiers.push_back(std::move(modifier));
  PipelinePhrasePronounce phrase;
  ASSERT_TRUE(phrase.Init(false, std::move(words), std::move(modifiers), &utterance));
  ASSERT_TRUE(phrase.Pronounce());

  std::vector<std::string> pronounced;
  for (const Word& word : structure->words()) {
    pronounced.push_back(WordPronunciationString(utterance, word));
  }
  EXPECT_THAT(pronounced, ElementsAre("k a1 . t a2 . p i1 k", "k a1 . t a2 . p i1",
                                      "k a1 . t a2 . p i1 k", "k a1 . t a2 . p i1"));
  EXPECT_EQ(structure->syllables_size(), 12);
  EXPECT_EQ(structure->phonemes_size(), 26);
  EXPECT_TRUE(CheckIntegrity(*structure));
}

}  // namespace
}  // namespace speech::tts
