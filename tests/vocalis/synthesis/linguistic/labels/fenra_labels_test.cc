#include "vocalis/synthesis/linguistic/labels/fenra_labels.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/labels/context_label.h"

namespace speech::fenra {
namespace {

using test_support::ParseParams;
using ::testing::HasSubstr;

class FenraLabelsTest : public testing::Test {
 protected:
  // Specification items with these names, each with the model features given as "key=value,...".
  void AddUnit(const std::string& name, const std::vector<std::string>& features = {}) {
    LinguisticItem* item = utterance_.specifications().AppendNew();
    item->features().SetString("name", name);
    TreeMap* model_features = item->features().GetOrCreateSubMap("mf");
    for (const std::string& feature : features) {
      model_features->SetString(StringBeforeChar(feature, '='), StringAfterChar(feature, '='));
    }
  }

  std::string Label(int unit) {
    return utterance_.specifications().ItemAt(unit)->GetString("hmm_label");
  }

  EngineLogCapture log_;
  LinguisticUtterance utterance_;
};

TEST_F(FenraLabelsTest, WritesTheHeadOfEveryLabel) {
  LinguisticStream units;
  LinguisticItem* lone = units.AppendNew();
  lone->features().SetString("name", "a");
  EXPECT_EQ(ContextLabelHead(*lone, true), "^sil-a+sil=");

  for (const char* name : {"sil-h", "h-e", "e-l"}) AddUnit(name);
  EXPECT_EQ(ContextLabelHead(*utterance_.specifications().ItemAt(1), false), "^sil-h__e+l=");
  EXPECT_EQ(SanitizeLabelValue("a#b-c'd*?"), "a|b_c~d");
  EXPECT_EQ(SanitizePhoneName("a#b-c'd*?"), "a|b_c~d");

  // A diphone's neighbours lend the half beside it, split at their first "-"; a phone keeps its
  // name whole.
  LinguisticStream diphones;
  for (const char* name : {"-x", "a-b", "c-d-e"})
    diphones.AppendNew()->features().SetString("name", name);
  EXPECT_EQ(ContextLabelHead(*diphones.ItemAt(1), false), "^-a__b+d-e=");
  LinguisticStream halves;
  for (const char* name : {"p-q", "r"}) halves.AppendNew()->features().SetString("name", name);
  EXPECT_EQ(ContextLabelHead(*halves.ItemAt(0), false), "^sil-p__q+=");
  EXPECT_EQ(ContextLabelHead(*halves.ItemAt(1), false), "^p-r+sil=");
  LinguisticStream phones;
  for (const char* name : {"x-y", "m-n"}) phones.AppendNew()->features().SetString("name", name);
  EXPECT_EQ(ContextLabelHead(*phones.ItemAt(1), true), "^x-y-m-n+sil=");
}

TEST_F(FenraLabelsTest, NamesEachElementByHalfPositionLevelAndTag) {
  const TreeMap params = ParseParams(R"(unit_type "diphone" ;
      label_features.stress "A" ; label_features.name "N" ; label_features.vowel "phone_defs" ;
      label_features.poa "P" ; label_features.phon_pos "Q" ;)");
  AddUnit("sil-k", {"left+segment+this+stress=1", "right+syllable+prev+stress=1",
                    "right+segment+this+name=k", "right+segment+next_next+name=t",
                    "joint+segment+this+poa=a-b#", "right+segment+this+vowel=1",
                    "joint+segment+this+phon_pos=sil-#i11", "phon_pos=x", "name=sil-k"});
  AddUnit("k-a");
  ASSERT_TRUE(AddHmmLabels(params, &utterance_));
  EXPECT_EQ(Label(0), "^sil-sil__k+a=/Q:sil__|i11:/P:a__b|:/A0:1:/n2N:t:/p1sA:1:");
  EXPECT_EQ(Label(1), "^sil-k__a+sil=");
}

TEST_F(FenraLabelsTest, WidensTheContextOnRequest) {
  const TreeMap params =
      ParseParams("unit_type \"phone\" ; hmm_quinphone_context 0 ; label_features.stress \"A\" ;");
  for (const char* name : {"sil", "h", "e", "l", "o"}) AddUnit(name);
  ASSERT_TRUE(AddHmmLabels(params, &utterance_));
  EXPECT_EQ(Label(2), "^h-e+l=");

  // Any value other than zero widens the context, not only those with a non-zero low byte.
  for (const int value : {1, 256}) {
    TreeMap wide = params;
    wide.SetInt("hmm_quinphone_context", value);
    ASSERT_TRUE(AddHmmLabels(wide, &utterance_));
    EXPECT_EQ(Label(2), "<sil^h-e+l=o>") << value;
    EXPECT_EQ(Label(0), "<sil^sil-sil+h=e>") << value;
  }
}

TEST_F(FenraLabelsTest, CutsTheDiphonesTwoAwayAtTheirFirstDash) {
  for (const char* name : {"-x-y", "a-b", "b-c", "c-d-e", "sil"}) AddUnit(name);
  ASSERT_TRUE(AddHmmLabels(
      ParseParams("unit_type \"diphone\" ; hmm_quinphone_context 1 ; label_features.a \"A\" ;"),
      &utterance_));
  // Next to the unit and two away alike: back, the text before the first "-"; ahead, the text
  // after it, none without one.
  EXPECT_EQ(Label(2), "<^a-b__c+d-e=>");
  EXPECT_EQ(Label(1), "<sil^-a__b+c=d-e>");
}

TEST_F(FenraLabelsTest, FailsOnAFeatureWithoutATag) {
  AddUnit("a", {"segment+this+stress=1"});
  AddUnit("b", {"segment+this+height=open"});
  EXPECT_FALSE(AddHmmLabels(ParseParams("unit_type \"phone\" ; label_features.stress \"A\" ;"),
                            &utterance_));
  EXPECT_THAT(log_.Take(), HasSubstr("No HMM mapping defined for feature \"height\""));
  EXPECT_EQ(Label(0), "^sil-a+b=/A:1:");
  EXPECT_EQ(Label(1), "");

  EXPECT_FALSE(AddHmmLabels(ParseParams("unit_type \"phone\" ;"), &utterance_));
  EXPECT_THAT(log_.Take(), HasSubstr("label_features is missing"));
  EXPECT_FALSE(AddHmmLabels(ParseParams("label_features.a \"A\" ;"), &utterance_));
  EXPECT_THAT(log_.Take(), HasSubstr("unit_type is missing"));
}

}  // namespace
}  // namespace speech::fenra
