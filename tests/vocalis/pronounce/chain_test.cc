#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "tests/support/messages/messages.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/grammar/compact/compact_grammar_fsts.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/pronounce/append_pronunciation.h"
#include "vocalis/pronounce/chain/grm_phrase_pronounce.h"
#include "vocalis/pronounce/chain/phrase_pronounce.h"
#include "vocalis/pronounce/chain/syllables_and_stress.h"
#include "vocalis/pronounce/chain/word_pronounce.h"
#include "vocalis/pronounce/grm_markup.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/pronounce/pronounce_grm.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using test_support::SmallPhonology;
using testing::ElementsAre;

// Each letter is the phoneme of that name.
class LetterMapper : public G2pMapper {
 public:
  bool Map(const std::string& spelling, std::vector<std::string>* phonemes) override {
    for (const char letter : spelling) phonemes->push_back(std::string(1, letter));
    return true;
  }
  bool ProducesSyllables() const override { return false; }
  bool ProducesStress() const override { return false; }
};

// Gives a word that ends in a primary-stressed vowel secondary stress there, and a word without
// a pronunciation a vowel. Remembers what it saw.
class SoftenFinalStress : public PhraseSandhi {
 public:
  explicit SoftenFinalStress(std::vector<std::string>* seen) : seen_(seen) {}
  bool Apply(const std::vector<Word>&, std::vector<std::string>* pronunciations) override {
    *seen_ = *pronunciations;
    for (std::string& text : *pronunciations) {
      if (text.empty()) text = "@0";
      if (text.back() == '1') text.back() = '2';
    }
    return true;
  }

 private:
  std::vector<std::string>* seen_;
};

constexpr char kLexicon[] = R"(header: "MultiLexicon" lexicons {
  header: "" legal_vowels: "a0 a1 a2 e0 e1 e2 i0 i1 i2 o0 o1 o2 I0 I1 I2 @0"
  w { id: "sil" c: "" syn: SILENCE p { id: "xx-YY.0" v: "sil" } }
  w { id: "kata" c: "" s { id: "xx.0" v: "kata" } p { id: "xx-YY.0" v: "k a1 . t @0" } }
  w { id: "to" c: "" syn: FUNCTION_NR s { id: "xx.0" v: "to" }
      p { id: "xx-YY.1" v: "t o1" } p { id: "xx-YY.2" v: "t @0" } }
  w { id: "ta" c: "" syn: FUNCTION_AR s { id: "xx.0" v: "ta" }
      p { id: "xx-YY.0" v: "t a1" } p { id: "xx-YY.1" v: "t @0" } }
  w { id: "pi_1" c: "" s { id: "xx.0" v: "pi" } p { id: "xx-YY.0" v: "p i1" } }
  w { id: "pi_2" c: "" s { id: "xx.0" v: "pi" } p { id: "xx-YY.0" v: "p e1" } }
})";

class Chains : public testing::Test {
 protected:
  Chains() {
    file_ = test_support::OpenBytes(kLexicon);
    lexicon_ = ReadLexicon(&SmallPhonology(), file_.get());
    CHECK(lexicon_ != nullptr);
  }

  // Each word as its id and its pronunciation text.
  static std::vector<std::string> Pronounced(const Utterance& utterance) {
    std::vector<std::string> words;
    for (const Word& word : utterance.linguistic().words()) {
      words.push_back(word.id() + ": " + WordPronunciationString(utterance, word));
    }
    return words;
  }

  std::unique_ptr<ExlComponentPronounce> Generator(Utterance* utterance) {
    auto syllabifier = std::make_unique<MaxOnsetSyllabifier>();
    auto stresser = std::make_unique<DefaultStresser>();
    auto generator = std::make_unique<ExlComponentPronounce>();
    CHECK(syllabifier->Init(false, &SmallPhonology()));
    CHECK(stresser->Init(false, &SmallPhonology(), utterance));
    CHECK(generator->Init(true, std::make_unique<LetterMapper>(), std::move(syllabifier),
                          std::move(stresser), &SmallPhonology(), utterance));
    return generator;
  }

  std::unique_ptr<LexiconWordPronounce> LexiconWords(Utterance* utterance) {
    auto words = std::make_unique<LexiconWordPronounce>();
    CHECK(words->Init(true, &SmallPhonology(), lexicon_.get(), nullptr, utterance));
    return words;
  }

  // The chain of the basic stream: the lexicons, then grapheme-to-phoneme generation.
  std::unique_ptr<PhrasePronounce> BasicChain(Utterance* utterance) {
    std::vector<std::unique_ptr<WordPronounce>> members;
    members.push_back(LexiconWords(utterance));
    members.push_back(Generator(utterance));
    auto precedence = std::make_unique<PrecedenceWordPronounce>();
    CHECK(precedence->Init(true, std::move(members), utterance));
    auto phrase = std::make_unique<WordwisePhrasePronounce>();
    CHECK(phrase->Init(true, std::move(precedence), &SmallPhonology(), utterance));
    return phrase;
  }

  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(Chains, SetUpTheDiagnosticsRecordOnlyWhenAskedAndGivenAnUtterance) {
  NoopComponentPronounce noop;
  EXPECT_TRUE(noop.Init(true, nullptr));
  EXPECT_EQ(noop.diagnostics(), nullptr);

  Utterance utterance;
  EXPECT_TRUE(noop.Init(false, &utterance));
  EXPECT_EQ(noop.diagnostics(), nullptr);
  EXPECT_FALSE(utterance.has_diagnostics());
  EXPECT_TRUE(noop.Init(true, &utterance));
  EXPECT_EQ(noop.diagnostics(), &utterance.diagnostics().textnorm());
  EXPECT_TRUE(utterance.has_linguistic());

  Word word;
  LexicalWord entry;
  EXPECT_FALSE(noop.PronounceWord(&word, &entry));
}

TEST(AppendingAPronunciation, LinksTheSyllablesToTheWordAndMarksTheVowels) {
  Utterance utterance;
  LinguisticStructure* structure = utterance.mutable_linguistic();
  for (int i = 0; i < 4; ++i) structure->add_words()->mutable_links()->set_own_index(i);
  Word* word = structure->mutable_words(3);
  AppendWordPronunciation(test_support::SmallPronunciation("k a1 . t @0"), &utterance, word);
  EXPECT_EQ(word->links().first_child(), 0);
  EXPECT_EQ(word->links().last_child(), 1);
  ASSERT_EQ(structure->syllables_size(), 2);
  EXPECT_EQ(structure->syllables(0).links().parent(), 3);
  EXPECT_EQ(structure->syllables(1).links().parent(), 3);
  EXPECT_EQ(structure->syllables(1).links().first_child(), 2);
  EXPECT_EQ(structure->syllables(0).stress(), PRIMARY);
  EXPECT_FALSE(structure->phonemes(0).has_vowel());
  EXPECT_TRUE(structure->phonemes(1).vowel());

  Word* silence = structure->mutable_words(0);
  silence->set_id("sil");
  LexicalPronunciation pause;
  pause.AddSyllable().SetNucleus("sil");
  AppendWordPronunciation(pause, &utterance, silence);
  EXPECT_EQ(structure->syllables(2).stress(), UNSPECIFIED_STRESS);
  EXPECT_FALSE(structure->phonemes(4).vowel());
}

// Stand-ins that write one diagnostics line each under their own names.
class NotingPronounce : public PronounceAlgorithm<PhrasePronounce> {
 public:
  NotingPronounce() : PronounceAlgorithm("Inner") {}
  bool Pronounce() override {
    Line() << "pronounced";
    return true;
  }
};

class NotingModifier : public PronounceAlgorithm<PhrasePronounceModifier> {
 public:
  NotingModifier() : PronounceAlgorithm("Modifier") {}
  bool Modify() override {
    Line() << "modified";
    return true;
  }
};

TEST_F(Chains, NestOnlyTheInnerPronouncersLinesUnderThePipeline) {
  Utterance utterance;
  auto inner = std::make_unique<NotingPronounce>();
  auto modifier = std::make_unique<NotingModifier>();
  ASSERT_TRUE(inner->Init(true, &utterance));
  ASSERT_TRUE(modifier->Init(true, &utterance));
  std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers;
  modifiers.push_back(std::move(modifier));
  PipelinePhrasePronounce pipeline;
  ASSERT_TRUE(pipeline.Init(true, std::move(inner), std::move(modifiers), &utterance));
  ASSERT_TRUE(pipeline.Pronounce());
  const TextnormDiagnostics& record = utterance.diagnostics().textnorm();
  ASSERT_EQ(record.stream_diagnostics_size(), 2);
  EXPECT_EQ(record.stream_diagnostics(0).component(), "PipelinePhrasePronounce");
  const TextnormDiagnostics& nested =
      record.stream_diagnostics(0).operation(0).recursive_diagnostic();
  ASSERT_EQ(nested.stream_diagnostics_size(), 1);
  EXPECT_EQ(nested.stream_diagnostics(0).component(), "Inner");
  EXPECT_EQ(record.stream_diagnostics(1).component(), "Modifier");
  EXPECT_EQ(record.stream_diagnostics(1).operation(0).code_diagnostic(), "modified");
}

// Both generations look words up by one logic, so lexicon words sound the same through both.
TEST_F(Chains, GiveTheFirstGenerationsPhonemesForLexiconWords) {
  const std::string words =
      "words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }"
      " words { id: 'ta' variant: 'xx-YY.0' spelling: 'ta' }"
      " words { id: 'sil' variant: 'xx-YY.0' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'pi' }";
  Utterance first = test_support::WordsWithTokens(words);
  *first.mutable_sentence()->add_entry() = FromText<LexiconProto::Entry>(
      "id: 'pi' c: '' s { id: 'xx.0' v: 'pi' } p { id: 'xx-YY.0' v: 'p o1' }");
  Utterance second = first;
  Pronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&SmallPhonology(), lexicon_.get(), nullptr, nullptr));
  ASSERT_TRUE(pronounce.Process(&first, false));
  ASSERT_TRUE(BasicChain(&second)->Pronounce());
  EXPECT_THAT(Pronounced(second),
              ElementsAre("kata: k a1 . t @0", "ta: t @0", "sil: sil", ": p o1"));
  EXPECT_EQ(first.linguistic().DebugString(), second.linguistic().DebugString());
  EXPECT_TRUE(CheckIntegrity(second.linguistic()));
}

TEST_F(Chains, GenerateWhatNoLexiconKnowsAndSkipWhatNothingCanPronounce) {
  Utterance utterance = test_support::WordsWithTokens(
      "words { type: EXL variant: 'xx-YY.0' spelling: 'taspka' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: '_kata' }"
      " words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }");
  const host::LogCapture log;
  ASSERT_TRUE(BasicChain(&utterance)->Pronounce());
  // "p k" is no onset and "s p" no coda, so the generator legalises the run.
  EXPECT_THAT(Pronounced(utterance),
              ElementsAre(": t a1 . s @0 p . k a2", ": ", "kata: k a1 . t @0"));
  EXPECT_TRUE(log.Contains("G2P failed to generate any phonemes for spelling: "));
  // Log lines write the whole word, links included.
  EXPECT_TRUE(log.Contains("Requested lexical word for 'links { "));
  EXPECT_TRUE(log.Contains("could not be generated."));
  EXPECT_TRUE(CheckIntegrity(utterance.linguistic()));
  const std::string record = utterance.diagnostics().textnorm().DebugString();
  EXPECT_THAT(record, testing::HasSubstr("taspka_g2p"));
  EXPECT_THAT(record,
              testing::HasSubstr("Set pronunciations in words [ [ spelling: \\\"taspka\\\""));

  Utterance wrong_variant =
      test_support::WordsWithTokens("words { id: 'kata' variant: 'xx-YY.7' spelling: 'kata' }");
  EXPECT_FALSE(BasicChain(&wrong_variant)->Pronounce());
  EXPECT_TRUE(log.Contains("Requested variant xx-YY.7 not found in word kata"));
}

TEST_F(Chains, FallBackToTheFirstVariantOfAFunctionWordThatLacksTheFirstFunctionVariant) {
  Utterance utterance = test_support::WordsWithTokens(
      "words { id: 'to' variant: 'xx-YY.0' spelling: 'to' }"
      " words { id: 'to' variant: 'xx-YY.2' variant_forced: true spelling: 'to' }");
  const host::LogCapture log;
  ASSERT_TRUE(BasicChain(&utterance)->Pronounce());
  EXPECT_THAT(Pronounced(utterance), ElementsAre("to: t o1", "to: t @0"));
  EXPECT_EQ(utterance.linguistic().words(0).variant(), "xx-YY.1");
  EXPECT_TRUE(log.Contains("falling back to variant [xx-YY.1]"));

  // The first generation keeps the variant, and so stops at it.
  Utterance first =
      test_support::WordsWithTokens("words { id: 'to' variant: 'xx-YY.0' spelling: 'to' }");
  Pronounce pronounce;
  ASSERT_TRUE(pronounce.Init(&SmallPhonology(), lexicon_.get(), nullptr, nullptr));
  EXPECT_FALSE(pronounce.Process(&first, false));
}

TEST_F(Chains, TakeAComponentFromTheLexiconUnlessItIsAmbiguousOrForeign) {
  struct Case {
    const char* spelling;
    bool require_explicit_default;
    bool found;
    const char* pronunciation;
  };
  for (const Case& c : {Case{"pi", false, true, "p i1"}, Case{"pi", true, false, ""},
                        Case{"kata", true, true, "k a1 . t @0"}, Case{"tarka", false, false, ""}}) {
    Utterance utterance;
    EngineConfig config;
    config.mutable_textnorm()->set_lexicon_component_require_explicit_default_homographs(
        c.require_explicit_default);
    LexiconComponentPronounce component;
    // A spelling that the lexicon lacks never reaches the generator.
    ASSERT_TRUE(component.Init(false, lexicon_.get(), nullptr, config, LexiconWords(&utterance),
                               Generator(&utterance), &utterance));
    LexicalPronunciation pronunciation(&SmallPhonology().GetLegalVowels());
    EXPECT_EQ(component.PronounceComponent(Word(), c.spelling, &pronunciation), c.found)
        << c.spelling;
    EXPECT_EQ(pronunciation.ToString(), c.pronunciation) << c.spelling;
  }
  Utterance utterance;
  const std::map<std::string, std::string> defaults = {{"pi", "pi_2"}};
  LexiconComponentPronounce component;
  EngineConfig config;
  config.mutable_textnorm()->set_lexicon_component_require_explicit_default_homographs(true);
  ASSERT_TRUE(component.Init(false, lexicon_.get(), &defaults, config, LexiconWords(&utterance),
                             Generator(&utterance), &utterance));
  LexicalPronunciation pronunciation(&SmallPhonology().GetLegalVowels());
  EXPECT_TRUE(component.PronounceComponent(Word(), "pi", &pronunciation));
  EXPECT_EQ(pronunciation.ToString(), "p e1");

  const host::LogCapture log;
  Word word = FromText<Word>("links { own_index: 0 } id: 'kata' spelling: 'kata'");
  LexicalWord entry(&SmallPhonology().GetLegalVowels());
  component.PronounceWord(&word, &entry);
  EXPECT_TRUE(log.Contains("Creating lexical word for [links { own_index: 0 } id: \"kata\""));
}

TEST_F(Chains, PronounceCharacterByCharacterAndStopWhereNoCharacterMatches) {
  struct Case {
    const char* character_re;
    const char* spelling;
    const char* pronunciation;
  };
  // A character pattern that matches the empty text makes no progress and ends the walk.
  for (const Case& c :
       {Case{"(t[ao])", "tatopi", "t a1 . t o1"}, Case{"(t[ao]|x*)", "tatopi", "t a1 . t o1"},
        Case{"([kt]a)", "kata", "sil . t a1"}}) {
    Utterance utterance;
    EngineConfig config;
    config.mutable_textnorm()->set_characterwise_component_pronounce_character_re(c.character_re);
    config.mutable_textnorm()->set_characterwise_component_pronounce_word_re("[a-z]+");
    auto inner = std::make_unique<LexiconComponentPronounce>();
    ASSERT_TRUE(inner->Init(false, lexicon_.get(), nullptr, config, LexiconWords(&utterance),
                            std::make_unique<NoopComponentPronounce>(), &utterance));
    CharacterwiseComponentPronounce characters;
    ASSERT_TRUE(characters.Init(true, config, &SmallPhonology(), std::move(inner), &utterance));
    Word word;
    word.set_spelling(c.spelling);
    LexicalWord entry;
    ASSERT_TRUE(characters.PronounceWord(&word, &entry)) << c.character_re;
    EXPECT_EQ(entry.GetPronunciation(kDefaultVariant)->ToString(), c.pronunciation);
    EXPECT_EQ(word.id(), c.spelling);
  }
}

TEST_F(Chains, RewriteEveryWordThatHasSyllablesAfterPhraseSandhi) {
  Utterance utterance = test_support::WordsWithTokens(
      "words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: '_' }"
      " words { id: 'ta' variant: 'xx-YY.0' spelling: 'ta' }"
      " words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }");
  // "ta" is a function word whose second variant is "t @0"; force the first.
  utterance.mutable_linguistic()->mutable_words(2)->set_variant_forced(true);
  std::vector<std::string> seen;
  auto modifier = std::make_unique<SandhiPhrasePronounceModifier>();
  ASSERT_TRUE(modifier->Init(false, std::make_unique<SoftenFinalStress>(&seen), &utterance));
  std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers;
  modifiers.push_back(std::move(modifier));
  PipelinePhrasePronounce pipeline;
  ASSERT_TRUE(pipeline.Init(false, BasicChain(&utterance), std::move(modifiers), &utterance));
  ASSERT_TRUE(pipeline.Pronounce());
  EXPECT_THAT(seen, ElementsAre("k a1 . t @0", "", "t a1", "k a1 . t @0"));
  EXPECT_THAT(Pronounced(utterance),
              ElementsAre("kata: k a1 . t @0", ": ", "ta: t a2", "kata: k a1 . t @0"));
  EXPECT_TRUE(CheckIntegrity(utterance.linguistic()));
  // The words that the sandhi left alone are written again from their text as well.
  for (const Syllable& syllable : utterance.linguistic().syllables()) {
    EXPECT_TRUE(syllable.has_name()) << syllable.ShortDebugString();
  }
}

// The grammar pronouncers of both generations share their rules and their filling of the utterance.
TEST_F(Chains, PronounceThroughTheMarkupRulesAsTheFirstGenerationDoes) {
  using namespace nlp_fst::rules;
  // The unknown word becomes a known one; the known word is kept from the rule.
  const auto grammar =
      MakeGrammar({{"PARSER_MARKUP",
                    Union({Cross("component { id: \"tarka\" }", "component { id: \"pi_2\" } "),
                           Cross("component { id: \"kata\" }", "component { id: \"pi_1\" } ")})}});
  Utterance first = test_support::WordsWithTokens(
      "words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'tarka' }");
  Utterance second = first;
  PronounceGrm pronounce;
  ASSERT_TRUE(
      pronounce.Init(&SmallPhonology(), lexicon_.get(), nullptr, grammar.get(), true, nullptr));
  ASSERT_TRUE(pronounce.Process(&first, false));
  GrmPhrasePronounce chain;
  EngineConfig config;
  config.mutable_textnorm()->set_grm_phrase_pronounce_lexical_precedence(true);
  ASSERT_TRUE(chain.Init(true, LexiconWords(&second), Generator(&second), &SmallPhonology(),
                         grammar.get(), config, &second));
  ASSERT_TRUE(chain.Pronounce());
  EXPECT_THAT(Pronounced(second), ElementsAre("kata: k a1 . t @0", "pi_2: p e1"));
  EXPECT_EQ(first.linguistic().DebugString(), second.linguistic().DebugString());
  // The line shows the component before it takes its phonemes.
  EXPECT_THAT(
      second.diagnostics().textnorm().DebugString(),
      testing::HasSubstr("Setting phonemes [p e1] in component [id: \\\"pi_2\\\" ] via lexicon."));
  // Only the word found in the lexicon is kept from the rule, and the line says so.
  EXPECT_THAT(
      second.diagnostics().textnorm().DebugString(),
      testing::HasSubstr("Keeping pronunciation in word [component { id: \\\"kata\\\" } ] as "
                         "it was found in lexicon and unaffected by parsing grammar."));
  EXPECT_THAT(second.diagnostics().textnorm().DebugString(),
              testing::Not(testing::HasSubstr("Keeping pronunciation in word [component { id: "
                                              "\\\"tarka")));
  EXPECT_TRUE(CheckIntegrity(second.linguistic()));

  // Without lexical precedence the whole utterance is parsed once, here into one word too few.
  const auto fewer = MakeGrammar(
      {{"PARSER_MARKUP",
        Cross("word { component { id: \"kata\" } } word { component { rule: \"LEXICON\" id: "
              "\"tarka\" } }",
              "word { component { id: \"kata\" } } ")}});
  config.mutable_textnorm()->set_grm_phrase_pronounce_lexical_precedence(false);
  Utterance third = test_support::WordsWithTokens(
      "words { id: 'kata' variant: 'xx-YY.0' spelling: 'kata' }"
      " words { type: EXL variant: 'xx-YY.0' spelling: 'tarka' }");
  GrmPhrasePronounce without_precedence;
  ASSERT_TRUE(without_precedence.Init(false, LexiconWords(&third), Generator(&third),
                                      &SmallPhonology(), fewer.get(), config, &third));
  const host::LogCapture log;
  EXPECT_FALSE(without_precedence.Pronounce());
  EXPECT_TRUE(log.Contains("Parse grammar outputs a different number of words than the utterance"));
}

// A component id names an entry and, after "|", its variant; a numeric variant is the
// phonology's. Without "|" the entry's first variant is taken.
TEST_F(Chains, TakeTheEntryAndVariantThatAMarkupComponentNames) {
  using namespace nlp_fst::rules;
  const auto grammar =
      MakeGrammar({{"PARSER_MARKUP",
                    Union({Cross("component { id: \"tu\" }", "component { id: \"to|2\" } "),
                           Cross("component { id: \"tuu\" }", "component { id: \"to\" } ")})}});
  Utterance utterance = test_support::WordsWithTokens(
      "words { variant: 'xx-YY.0' spelling: 'tu' } words { variant: 'xx-YY.0' spelling: 'tuu' }");
  GrmPhrasePronounce chain;
  EngineConfig config;
  config.mutable_textnorm()->set_grm_phrase_pronounce_lexical_precedence(true);
  ASSERT_TRUE(chain.Init(false, LexiconWords(&utterance), Generator(&utterance), &SmallPhonology(),
                         grammar.get(), config, &utterance));
  ASSERT_TRUE(chain.Pronounce());
  EXPECT_THAT(Pronounced(utterance), ElementsAre("to: t @0", "to: t o1"));
  EXPECT_EQ(utterance.linguistic().words(0).variant(), "xx-YY.2");
  EXPECT_EQ(utterance.linguistic().words(1).variant(), "default");
  EXPECT_TRUE(CheckIntegrity(utterance.linguistic()));
}

// A markup rule stored for look-ahead is converted at set-up and then needs its input renumbered:
// read with bare bytes it would accept nothing and the component would be left alone.
TEST_F(Chains, ApplyAMarkupRuleStoredForLookAhead) {
  using namespace nlp_fst::rules;
  const speech::CompactLookAhead<uint8_t, uint8_t, true>::Fst stored(
      Cross("component { id: \"tu\" }", "component { id: \"to|2\" } "));
  const auto grammar = MakeGrammar({{"PARSER_MARKUP", stored}});
  ASSERT_TRUE(PrepareMarkupRule(grammar.get(), "PARSER_MARKUP"));
  Utterance utterance =
      test_support::WordsWithTokens("words { variant: 'xx-YY.0' spelling: 'tu' }");
  GrmPhrasePronounce chain;
  EngineConfig config;
  config.mutable_textnorm()->set_grm_phrase_pronounce_lexical_precedence(true);
  ASSERT_TRUE(chain.Init(false, LexiconWords(&utterance), Generator(&utterance), &SmallPhonology(),
                         grammar.get(), config, &utterance));
  ASSERT_TRUE(chain.Pronounce());
  EXPECT_THAT(Pronounced(utterance), ElementsAre("to: t @0"));
  EXPECT_EQ(utterance.linguistic().words(0).variant(), "xx-YY.2");
}

// Every chain stream of a voice prepares the markup rules when it is set up, while chains of other
// pipelines may already read them: only the first set-up may replace a rule.
TEST(MarkupRules, AreConvertedOnceAndThenLeftInPlace) {
  using namespace nlp_fst::rules;
  const speech::CompactLookAhead<uint8_t, uint8_t, true>::Fst stored(Cross("a", "b"));
  const auto grammar = MakeGrammar({{"PARSER_MARKUP", stored}, {"POSTLEXICAL_MARKUP", Copy("c")}});
  const nlp_fst::StdFst* const loaded = grammar->GetFst("PARSER_MARKUP");
  const nlp_fst::StdFst* const plain = grammar->GetFst("POSTLEXICAL_MARKUP");
  ASSERT_TRUE(PrepareMarkupRule(grammar.get(), "PARSER_MARKUP"));
  const nlp_fst::StdFst* const converted = grammar->GetFst("PARSER_MARKUP");
  EXPECT_NE(converted, loaded);
  EXPECT_EQ(converted->Type(), stored.Type());
  for (const char* rule : {"PARSER_MARKUP", "POSTLEXICAL_MARKUP", "MISSING"}) {
    EXPECT_TRUE(PrepareMarkupRule(grammar.get(), rule)) << rule;
  }
  EXPECT_EQ(grammar->GetFst("PARSER_MARKUP"), converted);
  EXPECT_EQ(grammar->GetFst("POSTLEXICAL_MARKUP"), plain);
  EXPECT_TRUE(PrepareMarkupRule(nullptr, "PARSER_MARKUP"));
}

}  // namespace
}  // namespace speech::tts
