// From a front end's utterance message to the labels of an HMM voice: conversion, validation, the
// model features of the specification and the labels, in both unit forms.

#include <gmock/gmock.h>
#include <google/protobuf/text_format.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"
#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"
#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"
#include "vocalis/synthesis/linguistic/labels/fenra_labels.h"

namespace speech::fenra {
namespace {

using test_support::ParseParams;
using ::testing::ElementsAre;

// "cat" between two pauses: five phonemes in three words.
constexpr char kWords[] = R"(
tokens { first_daughter: 0 last_daughter: 0 name: "" }
tokens { first_daughter: 1 last_daughter: 1 name: "cat" }
tokens { first_daughter: 2 last_daughter: 2 name: "." }
words { parent: 0 first_daughter: 0 last_daughter: 0 id: "sil" pause_length: 0.2 }
words { parent: 1 first_daughter: 1 last_daughter: 1 id: "cat" }
words { parent: 2 first_daughter: 2 last_daughter: 2 id: "sil" }
syllables { parent: 0 first_daughter: 0 last_daughter: 0 }
syllables { parent: 1 first_daughter: 1 last_daughter: 3 stress: 1 }
syllables { parent: 2 first_daughter: 4 last_daughter: 4 }
phonemes { parent: 0 name: "sil" start: 0 end: 0.2 }
phonemes { parent: 1 name: "k" start: 0.2 end: 0.3 }
phonemes { parent: 1 name: "a" start: 0.3 end: 0.45 }
phonemes { parent: 1 name: "t" start: 0.45 end: 0.5 }
phonemes { parent: 2 name: "sil" start: 0.5 end: 0.7 }
)";

constexpr char kPhones[] = R"(
specifications { parent: 0 name: "sil" } specifications { parent: 1 name: "k" }
specifications { parent: 2 name: "a" } specifications { parent: 3 name: "t" }
specifications { parent: 4 name: "sil" }
)";

constexpr char kDiphones[] = R"(
specifications { parent: 1 name: "sil-k" } specifications { parent: 2 name: "k-a" }
specifications { parent: 3 name: "a-t" } specifications { parent: 4 name: "t-sil" }
)";

UtteranceP Message(const char* specifications) {
  UtteranceP message;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(std::string(kWords) + specifications,
                                                            &message));
  return message;
}

class UtteranceToLabelsTest : public testing::Test {
 protected:
  std::vector<std::string> Labels(bool diphone, const char* specifications, const char* voice) {
    const TreeMap params = ParseParams(std::string(test_support::kTestVoicePhoneDefs) + voice);
    LinguisticAttributes attributes;
    EXPECT_TRUE(attributes.CompilePhoneDefs(params));
    LinguisticUtterance utterance;
    EXPECT_TRUE(ConvertUtterance(diphone, Message(specifications), false, &utterance));
    EXPECT_TRUE(utterance.Validate());
    EXPECT_TRUE(LinguisticBuilder(params, &attributes).MakeSpecification(&utterance));
    EXPECT_TRUE(AddHmmLabels(params, &utterance));
    EXPECT_EQ(log_.Take(), "");
    std::vector<std::string> labels;
    for (const LinguisticItem* spec = utterance.specifications().head(); spec;
         spec = spec->next()) {
      labels.push_back(spec->GetString("hmm_label"));
    }
    return labels;
  }

  EngineLogCapture log_;
};

TEST_F(UtteranceToLabelsTest, LabelsPhones) {
  // The units carry the names of their diphone neighbours too, which a phone voice leaves out.
  const char kVoice[] = R"(unit_type "phone" ;
      specification.segment.this { "description" "phon_pos" } ;
      specification.segment.next { "description" } ;
      specification.syllable.this { "stress" } ;
      specification.word.this { "num_syllables_in_word" } ;
      label_features.description "D" ; label_features.phon_pos "P" ; label_features.stress "S" ;
      label_features.num_syllables_in_word "W" ;
      label_features.prev+name "phone_defs" ; label_features.next+name "phone_defs" ;)";
  EXPECT_THAT(Labels(false, kPhones, kVoice),
              ElementsAre("^sil-sil+k=/n1D:consonant:/D:sil:/P:sil:/sS:sil:/wW:1:",
                          "^sil-k+a=/n1D:vowel:/D:consonant:/P:|i11:/sS:1:/wW:1:",
                          "^k-a+t=/n1D:consonant:/D:vowel:/P:v:/sS:1:/wW:1:",
                          "^a-t+sil=/n1D:sil:/D:consonant:/P:f11|:/sS:1:/wW:1:",
                          "^t-sil+sil=/n1D:sil:/D:sil:/P:sil:/sS:sil:/wW:1:"));
}

TEST_F(UtteranceToLabelsTest, LabelsDiphones) {
  const char kVoice[] = R"(unit_type "diphone" ;
      specification.left.segment.this { "description" } ;
      specification.right.segment.this { "description" } ;
      specification.joint.segment.this { "phon_pos" } ;
      specification.right.syllable.this { "stress" } ;
      label_features.description "D" ; label_features.phon_pos "P" ; label_features.stress "S" ;)";
  EXPECT_THAT(Labels(true, kDiphones, kVoice),
              ElementsAre("^sil-sil__k+a=/P:sil__|i11:/D0:sil:/D:consonant:/sS:1:",
                          "^sil-k__a+t=/P:|i11__v:/D0:consonant:/D:vowel:/sS:1:",
                          "^k-a__t+sil=/P:v__f11|:/D0:vowel:/D:consonant:/sS:1:",
                          "^a-t__sil+sil=/P:f11|__sil:/D0:consonant:/D:sil:/sS:sil:"));
}

}  // namespace
}  // namespace speech::fenra
