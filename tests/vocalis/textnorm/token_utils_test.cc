#include "vocalis/textnorm/tokens/token_utils.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/lexicon/flexible_lexicon.h"

namespace speech::tts {
namespace {

using test_support::EqualsText;
using test_support::FromText;

MorphosyntacticFeatureMap FeatureMap() {
  MorphosyntacticFeatureMap map;
  map.Init(FromText<MorphosyntacticFeatureMapProto>(R"(
      default_features: 'dflt'
      integer_mappings { case_marker: DATIVE number: SINGULAR gender: FEMININE dest: 'dative_fem_sg' }
      integer_mappings { case_marker: DATIVE dest: 'dative' }
      integer_mappings { case_marker: DATIVE dest: 'second' }
      gender_numbers { category: 'gn' source: 'fs' dest: 'fem_sg' }
      cases { category: 'case' source: 'd' dest: 'dat' }
      cases { category: 'case' source: 'd' dest: 'ignored' }
      cases { category: 'case' source: 'g' dest: 'gen' }
      numbers { category: 'num' source: 'p' dest: 'pl' })"));
  return map;
}

TEST(MorphosyntacticFeatureMap, ComposesFromExactVectorsAndFromAnalyses) {
  const MorphosyntacticFeatureMap map = FeatureMap();
  EXPECT_EQ(map.Compose(FromText<MorphosyntacticFeatureVector>(
                "case_marker: DATIVE number: SINGULAR gender: FEMININE")),
            "dative_fem_sg");
  EXPECT_EQ(map.Compose(FromText<MorphosyntacticFeatureVector>("case_marker: DATIVE")), "dative");
  EXPECT_EQ(map.Compose(FromText<MorphosyntacticFeatureVector>("number: SINGULAR")), "dflt");

  EXPECT_EQ(map.Compose({{"num", "p"}}, {}), "");
  EXPECT_EQ(map.Compose({{"case", "d"}, {"gn", "fs"}}, {}), "__fem_sg,dat");
  EXPECT_EQ(map.Compose({{"case", "d"}, {"gn", "fs"}, {"num", "p"}}, {}), "__pl,fem_sg,dat");
  EXPECT_EQ(map.Compose({{"case", "d"}}, {"gen"}), "__gen");
}

TEST(ConvertSayToToken, CopiesTheFirstClassOfTheSayWithItsFeatures) {
  const MorphosyntacticFeatureMap map = FeatureMap();
  const struct {
    const char* say;
    const MorphosyntacticFeatureMap* map;
    const char* token;
  } cases[] = {
      {"cardinal { integer: '3' structured_features { case_marker: DATIVE } }", &map,
       "cardinal { integer: '3' morphosyntactic_features: 'dative' }"},
      {"cardinal { integer: '3' structured_features { case_marker: DATIVE } }", nullptr,
       "cardinal { integer: '3' }"},
      {"money { amount { integer_part: '1' } currency: 'USD' }", nullptr,
       "money { amount { integer_part: '1' } currency: 'usd' }"},
      {"verbatim: 'x' concise_emoji: true", nullptr, "verbatim: 'x' concise_emoji: true"},
      {"time { hours: 1 } date { year: '1' }", nullptr, "time { hours: 1 }"},
  };
  for (const auto& c : cases) {
    Token token;
    EXPECT_TRUE(ConvertSayToToken(c.map, FromText<Say>(c.say), &token)) << c.say;
    EXPECT_THAT(token, EqualsText(c.token)) << c.say;
  }
  const host::LogCapture log;
  Token token;
  EXPECT_FALSE(ConvertSayToToken(&map, FromText<Say>("words: 'a b'"), &token));
  EXPECT_TRUE(log.Contains("Unknown semiotic class in Say proto."));
}

TEST(TokenUtilities, NameClassesAndKeepOrReplaceFeatures) {
  EXPECT_EQ(SemioticClassName(FromText<Token>("time { hours: 1 } date { year: '1' }")), "time");
  EXPECT_EQ(
      SemioticClassName(FromText<Token>("fraction { numerator: '1' denominator: '2' } digit: '1'")),
      "fraction");
  EXPECT_EQ(SemioticClassName(FromText<Token>("letters: 'ab'")), "lseq");
  EXPECT_EQ(SemioticClassName(FromText<Token>("type: EXL")), "exl");
  EXPECT_EQ(SemioticClassName(FromText<Token>("type: PUNCT")), "unknown");

  Token token = FromText<Token>("measure { decimal { fractional_part: '5' } }");
  SetMorphosyntacticFeatures("a", &token, false);
  SetMorphosyntacticFeatures("b", &token, false);
  std::string features;
  ASSERT_TRUE(GetMorphosyntacticFeatures(token, &features));
  EXPECT_EQ(features, "a");
  EXPECT_EQ(token.measure().decimal().morphosyntactic_features(), "a");
  SetMorphosyntacticFeatures("b", &token, true);
  EXPECT_EQ(token.measure().morphosyntactic_features(), "b");
  // The cardinal comes first, so the measure beside it keeps its decimal as it was.
  Token both =
      FromText<Token>("cardinal { integer: '1' } measure { decimal { fractional_part: '5' } }");
  SetMorphosyntacticFeatures("c", &both, true);
  EXPECT_EQ(both.cardinal().morphosyntactic_features(), "c");
  EXPECT_FALSE(both.measure().decimal().has_morphosyntactic_features());
  EXPECT_FALSE(GetMorphosyntacticFeatures(FromText<Token>("name: 'x'"), &features));
}

TEST(TokenUtilities, TypeByTheLexicon) {
  FlexibleLexicon lexicon;
  ASSERT_TRUE(lexicon.LoadFromProto(FromText<LexiconProto>(
      "header: '' legal_vowels: 'a1' w { id: 'bass_fish' s { id: '0' v: 'bass' } p { id: 'p' v: "
      "'a1' } c: '' }"
      " w { id: 'bass_music' s { id: '0' v: 'bass' } p { id: 'p' v: 'a1' } c: '' }"
      " w { id: 'cat' s { id: '0' v: 'cat' } p { id: 'p' v: 'a1' } c: '' }")));
  const std::pair<const char*, const char*> cases[] = {
      {"Bass", "name: 'Bass' spelling: 'bass' type: HOMOGRAPH"},
      {"CAT", "name: 'CAT' spelling: 'cat' type: WORD wordid: 'cat'"},
      {"Dog", "name: 'Dog' spelling: 'dog' type: EXL"},
  };
  for (const auto& [name, typed] : cases) {
    Token token;
    token.set_name(name);
    SetTokenTypeFromLexicon(lexicon, &token);
    EXPECT_THAT(token, EqualsText(typed)) << name;
  }
}

}  // namespace
}  // namespace speech::tts
