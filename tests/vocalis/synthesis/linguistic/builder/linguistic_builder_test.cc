#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/linguistic/utterance_maker.h"
#include "vocalis/synthesis/linguistic/engine_lexicon/combined_lexicon.h"

namespace speech::fenra {
namespace {

using test_support::MakeUtterance;
using test_support::ParseParams;
using test_support::Units;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> Names(const LinguisticStream& stream) {
  std::vector<std::string> names;
  for (const LinguisticItem* item = stream.head(); item; item = item->next()) {
    names.push_back(item->name());
  }
  return names;
}

std::string ModelFeature(const LinguisticItem& item, const std::string& key) {
  const Val* features = item.Find("mf");
  const Val* value = features == nullptr ? nullptr : features->AsMap()->Find(key);
  return value == nullptr ? "<none>" : value->AsString();
}

void AddEntry(const std::string& word_id, const std::string& pronunciation_id,
              const std::string& pronunciation, CombinedLexicon* lexicon) {
  auto* entry = const_cast<CombinedLexicon::Entry*>(lexicon->FindEntry(word_id));
  if (entry == nullptr) {
    entry = lexicon->mutable_message()->add_w();
    entry->set_id(word_id);
    entry->set_c("");
  }
  auto* variant = entry->add_p();
  variant->set_id(pronunciation_id);
  variant->set_v(pronunciation);
  lexicon->MakeWordIdIndex();
}

class LinguisticBuilderTest : public testing::Test {
 protected:
  LinguisticBuilderTest() : params_(ParseParams(test_support::kTestVoicePhoneDefs)) {
    attributes_.CompilePhoneDefs(params_);
  }

  // An utterance of one word with these features.
  LinguisticItem* AddWord(const std::string& name, const TreeMap& features) {
    LinguisticItem* word = utterance_.words().AppendNew();
    word->features().Merge(features);
    word->features().SetString("name", name);
    return word;
  }

  EngineLogCapture log_;
  TreeMap params_;
  LinguisticAttributes attributes_;
  LinguisticUtterance utterance_;
};

TEST_F(LinguisticBuilderTest, SplitsAPronunciationIntoSyllablesAndStressedSegments) {
  LinguisticBuilder builder(params_, &attributes_);
  LinguisticItem* word = AddWord("hello", ParseParams("pron \"h E . l oU1\" ;"));
  ASSERT_TRUE(builder.AddWord(&utterance_, word));
  EXPECT_THAT(Names(utterance_.phonemes()), ElementsAre("h", "E", "l", "oU"));
  ASSERT_EQ(NumDaughters(*word), 2);
  EXPECT_FALSE(word->first_daughter()->Has("stress"));
  EXPECT_EQ(word->last_daughter()->GetString("stress"), "1");
  EXPECT_EQ(NumDaughters(*word->last_daughter()), 2);
  EXPECT_TRUE(utterance_.Validate());

  LinguisticItem syllable;
  EXPECT_EQ(builder.SplitStress("aa1x", &syllable), "aa");
  EXPECT_EQ(syllable.GetString("stress"), "1");
  EXPECT_EQ(builder.SplitStress("aa", &syllable), "aa");
  EXPECT_EQ(syllable.GetString("stress"), "1");
}

TEST_F(LinguisticBuilderTest, GivesAPauseWordItsPause) {
  LinguisticBuilder builder(params_, &attributes_);
  ASSERT_TRUE(
      builder.AddWord(&utterance_, AddWord("sil", ParseParams("pron \"sil\" ; pause 0.3 ;"))));
  ASSERT_TRUE(builder.AddWord(&utterance_, AddWord("t", ParseParams("pron \"t\" ; pause 0.3 ;"))));
  const LinguisticItem& pause = *utterance_.phonemes().head();
  EXPECT_EQ(pause.name(), "sil");
  EXPECT_EQ(utterance_.syllables().head()->GetString("stress"), "sil");
  EXPECT_FLOAT_EQ(pause.Find("voicemod_command")->AsMap()->Find("pause")->AsFloat(), 0.3f);
  EXPECT_FALSE(utterance_.phonemes().tail()->Has("voicemod_command"));
}

TEST_F(LinguisticBuilderTest, MarksWordEdgesAndVowelsForStressVoicing) {
  LinguisticBuilder builder(params_, &attributes_);
  ASSERT_TRUE(builder.AddWord(
      &utterance_,
      AddWord(
          "cat",
          ParseParams("pron \"k a1 t\" ; voicing_type \"stress\" ; duration_factor \"1.5\" ;"))));
  std::vector<std::string> marks;
  for (const LinguisticItem* segment = utterance_.phonemes().head(); segment;
       segment = segment->next()) {
    marks.push_back(
        segment->GetString("voicing_type") + " " + segment->GetString("duration_factor") +
        (segment->Has("start_word") ? " start" : "") + (segment->Has("end_word") ? " end" : "") +
        (segment->Find("vowel")->AsBool() ? " vowel" : ""));
  }
  EXPECT_THAT(marks, ElementsAre("stress 1.5 start", "stress 1.5 vowel", "stress 1.5 end"));
}

TEST_F(LinguisticBuilderTest, AsksTheLexiconsForTheLanguagesVariant) {
  CombinedLexicon lexicon;
  AddEntry("cat", "en-us.a", "k a1 t", &lexicon);
  AddEntry("cat", "en-us.b", "k @0 t", &lexicon);
  CombinedLexicon request_lexicon;
  AddEntry("lie", "en-us.a", "l ai1", &request_lexicon);
  LinguisticBuilder builder(params_, &lexicon, &request_lexicon, &attributes_);

  ASSERT_TRUE(builder.AddWord(&utterance_, AddWord("cat", ParseParams("variant \"a\" ;"))));
  ASSERT_TRUE(builder.AddWord(&utterance_, AddWord("cat", ParseParams("variant \"en-us.b\" ;"))));
  ASSERT_TRUE(builder.AddWord(&utterance_, AddWord("lie", ParseParams("variant \"a\" ;"))));
  EXPECT_THAT(Names(utterance_.phonemes()), ElementsAre("k", "a", "t", "k", "@", "t", "l", "ai"));

  EXPECT_FALSE(builder.AddWord(&utterance_, AddWord("dog", ParseParams("variant \"a\" ;"))));
  EXPECT_THAT(log_.Take(), HasSubstr("Didn't find wordid \"dog\" variant \"en-us.a\" in lexicon "));
  EXPECT_FALSE(builder.AddWord(&utterance_, AddWord("cat", TreeMap())));
  EXPECT_THAT(log_.Take(), HasSubstr("Wordid \"cat\" does not have a variant set!"));

  utterance_.features().SetBool("morwick_prons", true);
  EXPECT_FALSE(builder.AddWord(&utterance_, AddWord("cat", ParseParams("variant \"a\" ;"))));
  EXPECT_THAT(log_.Take(), HasSubstr("Didn't find wordid \"cat\" variant \"\" in lexicon "));
}

TEST_F(LinguisticBuilderTest, FindsTheSegmentThatStandsForAContext) {
  auto utterance = MakeUtterance("sil: sil | a: t a . n a, b: k o | sil: sil | c: l ai | sil: sil");
  LinguisticBuilder builder(params_, &attributes_);
  const LinguisticStream& segments = utterance->phonemes();
  auto context = [&](int segment, const char* relation, const char* position) {
    const LinguisticItem* item =
        builder.GetContextItem(segments.ItemAt(segment), relation, position);
    return ItemIndex(item);
  };
  EXPECT_EQ(context(1, "syllable", "prev"), 0);  // The pause before the word.
  EXPECT_EQ(context(0, "syllable", "prev"), 0);  // Nothing before: the segment itself.
  EXPECT_EQ(context(2, "word", "next"), 5);
  EXPECT_EQ(context(5, "word", "prev"), 4);
  EXPECT_EQ(context(1, "word", "next_next"), 7);
  EXPECT_EQ(context(1, "syllable", "prev_prev"), 1);
  EXPECT_EQ(context(3, "segment", "next_next"), 5);
  EXPECT_EQ(context(1, "phrase", "next"), 8);  // Past the pause between the phrases.
  EXPECT_EQ(context(8, "phrase", "prev"), 6);
  EXPECT_EQ(context(8, "phrase", "this"), 8);
  EXPECT_EQ(context(3, "utterance", "this"), 3);
  EXPECT_EQ(context(3, "utterance", "next"), -1);
  EXPECT_EQ(context(3, "clause", "this"), -1);
  EXPECT_EQ(context(3, "word", "over"), -1);
  const std::string log = log_.Take();
  EXPECT_THAT(log, HasSubstr("Relation name 'utterance' only supports position type 'this'"));
  EXPECT_THAT(log, HasSubstr("Unknown type of relation name for context features: clause"));
  EXPECT_THAT(log, HasSubstr("Unknown type of position for context features: over"));
}

TEST_F(LinguisticBuilderTest, WritesTheListedFeaturesOfPhoneUnits) {
  params_.Merge(ParseParams(R"(unit_type "phone" ; stress 1 ;
      specification.segment.this { "description" "phon_pos" } ;
      specification.segment.next { "description" "phon_pos" } ;
      specification.syllable.prev { "stress" } ;)"));
  auto utterance = MakeUtterance("sil: sil | cat: k a1 t | sil: sil");
  utterance->phonemes().ItemAt(1)->features().SetInt("phone_num", 7);
  LinguisticBuilder builder(params_, &attributes_);
  ASSERT_TRUE(builder.MakeSpecification(utterance.get()));

  const LinguisticItem& k = *utterance->specifications().ItemAt(1);
  EXPECT_EQ(k.GetString("name"), "k");
  EXPECT_EQ(k.Find("phone_num")->AsInt(), 7);
  EXPECT_EQ(utterance->specifications().ItemAt(2)->Find("phone_num")->AsInt(), 0);
  EXPECT_EQ(ModelFeature(k, "name"), "k");
  EXPECT_EQ(ModelFeature(k, "segment+this+description"), "consonant");
  EXPECT_EQ(ModelFeature(k, "segment+next+description"), "vowel");
  EXPECT_EQ(ModelFeature(k, "segment+this+phon_pos"), "#i11");
  EXPECT_EQ(ModelFeature(k, "segment+next+phon_pos"), "v");
  EXPECT_EQ(ModelFeature(k, "syllable+prev+stress"), "sil");
  EXPECT_EQ(ModelFeature(k, "stress"), "<none>");
  EXPECT_EQ(ModelFeature(*utterance->phonemes().ItemAt(2), "stress"), "1");
  EXPECT_EQ(utterance->phonemes().ItemAt(2)->GetString("stress"), "1");
}

TEST_F(LinguisticBuilderTest, WritesTheGroupsOfDiphoneUnits) {
  params_.Merge(ParseParams(R"(unit_type "diphone" ;
      specification.left.segment.this { "description" } ;
      specification.right.segment.this { "description" } ;
      specification.joint.segment.this { "description" "phon_pos" } ;
      specification.joint.syllable.this { "stress" } ;)"));
  auto utterance = MakeUtterance("sil: sil | cat: k a1 t | sil: sil", Units::kDiphones);
  LinguisticBuilder builder(params_, &attributes_);
  ASSERT_TRUE(builder.MakeSpecification(utterance.get()));

  EXPECT_THAT(Names(utterance->specifications()), ElementsAre("sil-k", "k-a", "a-t", "t-sil"));
  const LinguisticItem& ka = *utterance->specifications().ItemAt(1);
  EXPECT_EQ(ModelFeature(ka, "left+segment+this+description"), "consonant");
  EXPECT_EQ(ModelFeature(ka, "right+segment+this+description"), "vowel");
  EXPECT_EQ(ModelFeature(ka, "joint+segment+this+description"), "consonant-vowel");
  EXPECT_EQ(ModelFeature(ka, "joint+segment+this+phon_pos"), "#i11-v");
  // The syllable is represented by its first segment, k, which follows the pause.
  EXPECT_EQ(ModelFeature(ka, "joint+syllable+this+stress"), "sil-1");
}

TEST_F(LinguisticBuilderTest, RefusesAnIncompleteDefinition) {
  auto utterance = MakeUtterance("cat: k a1 t");
  LinguisticBuilder builder(params_, &attributes_);
  EXPECT_FALSE(builder.MakeSpecification(utterance.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("No unit_type in params"));

  params_.SetString("unit_type", "diphone");
  EXPECT_FALSE(builder.MakeSpecification(utterance.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("Couldn't find 'specification' definition in params file. "));

  params_.Merge(ParseParams("unit_type \"phone\" ; specification.segment.this { \"breath\" } ;"));
  EXPECT_FALSE(builder.MakeSpecification(utterance.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to calculate linguistic feature"));

  auto no_specs = MakeUtterance("cat: k a1 t", Units::kNone);
  EXPECT_FALSE(builder.MakeSpecification(no_specs.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("Utterance does not contain specification"));

  // "phon_pos" is copied only in the joint group; elsewhere it is no feature.
  params_.Merge(
      ParseParams("unit_type \"diphone\" ; specification.left.segment.this { \"phon_pos\" } ;"));
  params_.Erase("specification");
  params_.Merge(ParseParams("specification.left.segment.this { \"phon_pos\" } ;"));
  auto diphones = MakeUtterance("cat: k a1 t", Units::kDiphones);
  EXPECT_FALSE(builder.MakeSpecification(diphones.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to get 'phon_pos' feature"));

  // The first diphone's left phone is the utterance's first segment: a joint feature of it has
  // no segment before it to pair with.
  params_.Erase("specification");
  params_.Merge(ParseParams("specification.joint.segment.prev { \"description\" } ;"));
  auto paired = MakeUtterance("cat: k a1 t", Units::kDiphones);
  EXPECT_FALSE(builder.MakeSpecification(paired.get()));
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to get 'description' previous feature"));
}

}  // namespace
}  // namespace speech::fenra
