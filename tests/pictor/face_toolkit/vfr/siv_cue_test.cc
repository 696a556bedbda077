#include "pictor/face_toolkit/vfr/siv_cue.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

ets_FloatVec Vec(std::initializer_list<float> values) {
  ets_FloatVec vec;
  for (const float value : values) vec.append(value);
  return vec;
}

ebs_FloatArr Floats(std::initializer_list<float> values) {
  ebs_FloatArr arr;
  for (const float value : values) arr.append(value);
  return arr;
}

// A cue whose elements are the one-component vectors of `values`, each weighted by `weight`.
vfr_SivCue VectorCue(std::initializer_list<float> values, float weight = 1.0f) {
  vfr_SivCue cue;
  for (const float value : values) {
    cue.vecArrE.append(Vec({value}));
    cue.wgtArrE.append(weight);
  }
  return cue;
}

TEST(SivCue, SquashesTheWeightedSumOfElementSimilarities) {
  // One pair of similarity 0.8: the logistic of (0.8 - 0.5) * 4.
  const vfr_SivCue probe = VectorCue({0.8f});
  const vfr_SivCue gallery = VectorCue({1.0f});
  EXPECT_FLOAT_EQ(probe.sim(gallery), ets_fastFermi(1.2f));
  EXPECT_NEAR(probe.sim(gallery), 0.77f, 0.01f);

  // Three of five elements are compared; simArr gives them raw, sim weights them.
  vfr_SivCue three = VectorCue({1.0f, 2.0f, 3.0f});
  three.wgtArrE = Floats({0.5f, 0.25f, -0.1f});
  three.fermiCenterE = 0.1f;
  three.fermiFactorE = 2.0f;
  const vfr_SivCue five = VectorCue({0.5f, 0.5f, 0.5f, 9.0f, 9.0f});
  ebs_FloatArr raw;
  three.simArr(five, raw);
  ASSERT_EQ(raw.size(), 3);
  EXPECT_FLOAT_EQ(raw[0], 0.5f);
  EXPECT_FLOAT_EQ(raw[1], 1.0f);
  EXPECT_FLOAT_EQ(raw[2], 1.5f);
  const float sum = 0.5f * 0.5f + 1.0f * 0.25f - 1.5f * 0.1f;
  EXPECT_FLOAT_EQ(three.sim(five), ets_fastFermi((sum - 0.1f) * 2.0f));

  // Without elements there is nothing to squash: 0, not the logistic of -2.
  const vfr_SivCue empty;
  EXPECT_EQ(empty.sim(empty), 0.0f);
  EXPECT_EQ(empty.sim(three), 0.0f);
  empty.simArr(three, raw);
  EXPECT_EQ(raw.size(), 0);
}

TEST(SivCue, ComparesCueAndCompactElementsByTheirOwnProducts) {
  evc_FloatCue left;
  left.vecE = Vec({0.6f, 0.8f});
  evc_FloatCue right;
  right.vecE = Vec({0.8f, 0.6f});
  vfr_SivCue cues;
  cues.vecArrE.append(left);
  cues.wgtArrE = Floats({1.0f});
  vfr_SivCue others = cues;
  others.vecArrE[0] = right;
  ebs_FloatArr raw;
  cues.simArr(others, raw);
  ASSERT_EQ(raw.size(), 1);
  EXPECT_FLOAT_EQ(raw[0], left.sim(right));

  const ets_CompactVec a(Vec({0.5f, -0.25f, 1.0f}), 8);
  const ets_CompactVec b(Vec({1.0f, 1.0f, 0.5f}), 8);
  vfr_SivCue compact;
  compact.vecArrE.append(a);
  compact.wgtArrE = Floats({2.0f});
  vfr_SivCue otherCompact = compact;
  otherCompact.vecArrE[0] = b;
  compact.simArr(otherCompact, raw);
  EXPECT_FLOAT_EQ(raw[0], a * b);
  EXPECT_FLOAT_EQ(compact.sim(otherCompact), ets_fastFermi((2.0f * (a * b) - 0.5f) * 4.0f));
}

TEST(SivCue, ElementsOfNoKnownKindContributeNothing) {
  vfr_SivCue cue;
  cue.vecArrE.append(ebs_FloatArr());  // a plain array is no vector
  cue.wgtArrE = Floats({1.0f});
  ebs_FloatArr raw = Floats({7.0f});
  cue.simArr(cue, raw);
  ASSERT_EQ(raw.size(), 1);
  EXPECT_EQ(raw[0], 7.0f);
  EXPECT_FLOAT_EQ(cue.sim(cue), ets_fastFermi(-0.5f * 4.0f));
}

TEST(SivCue, ALongerOwnVectorIsComparedOverTheOthersLength) {
  vfr_SivCue longer;
  longer.vecArrE.append(Vec({1.0f, 2.0f, 3.0f}));
  longer.wgtArrE = Floats({1.0f});
  vfr_SivCue shorter = longer;
  shorter.vecArrE[0] = Vec({4.0f});
  ebs_FloatArr raw;
  longer.simArr(shorter, raw);
  EXPECT_FLOAT_EQ(raw[0], 4.0f);
  shorter.simArr(longer, raw);
  EXPECT_FLOAT_EQ(raw[0], 4.0f);
}

TEST(SivCue, RefusesCuesItCannotCompare) {
  const vfr_SivCue cue = VectorCue({1.0f});
  vfr_SivCue otherId = cue;
  otherId.idE = 3;
  EXPECT_EQ(ErrorOf([&] { cue.sim(otherId); }),
            "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\ncue id mismatch");
  ebs_FloatArr raw;
  EXPECT_EQ(ErrorOf([&] { cue.simArr(otherId, raw); }),
            "ert_Error void vfr_SivCue::simArr( const evc_Cue& cueA, ebs_FloatArr& arrA ) "
            "const:\ncue id mismatch");
  EXPECT_EQ(ErrorOf([&] { cue.sim(evc_FloatCue()); }),
            "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\nincorrect cueA "
            "(evc_FloatCue); must be vfr_SivCue");

  vfr_SivCue unweighted = VectorCue({1.0f, 1.0f});
  unweighted.wgtArrE = Floats({1.0f});
  EXPECT_EQ(ErrorOf([&] { unweighted.sim(unweighted); }),
            "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\n2 elements to "
            "compare but 1 weights");

  vfr_SivCue mixed = VectorCue({1.0f, 1.0f});
  mixed.vecArrE[1] = ets_CompactVec(Vec({1.0f}), 8);
  EXPECT_EQ(ErrorOf([&] { cue.sim(mixed); }), "no error");  // only the first pair is compared
  EXPECT_EQ(ErrorOf([&] { mixed.sim(mixed); }),
            "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\nelement 1 is not "
            "of the kind of element 0");
  EXPECT_EQ(ErrorOf([&] {
              VectorCue({1.0f, 1.0f}).sim(mixed);
            }),
            "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\nelement 1 is not "
            "of the kind of element 0");
}

TEST(SivCue, StreamsItsFieldsWithoutBraces) {
  vfr_SivCue cue = VectorCue({0.25f});
  cue.idE = 7;
  cue.thrArrE = Floats({0.5f});
  cue.statusArrE = Floats({1.0f, 2.0f});
  const std::string text = test_support::TextOf(cue);
  EXPECT_EQ(text,
            "vfr_SivCue 1.00\n"
            "id =      7\n"
            "vec arr = ebs_ObjectArr size = 1\n"
            "ebs_ObjectRef to ets_FloatVec size = 1 ( 0.25 )\n\n"
            "thr arr = ebs_FloatArr size = 1 ( 0.5 )\n"
            "wgt arr = ebs_FloatArr size = 1 ( 1 )\n"
            "fermi center = 0.5\n"
            "fermi factor = 4\n"
            "status arr = ebs_FloatArr size = 2 ( 1, 2 )\n");
  const auto read = test_support::Parse<vfr_SivCue>(text);
  EXPECT_EQ(test_support::TextOf(read), text);
  EXPECT_EQ(test_support::BinaryOf(test_support::Parse<vfr_SivCue>(test_support::BinaryOf(cue))),
            test_support::BinaryOf(cue));
  EXPECT_FLOAT_EQ(read.sim(cue), cue.sim(cue));
  const std::unique_ptr<ebs_Object> created(vfr_create(0x00401006));
  EXPECT_NE(dynamic_cast<vfr_SivCue*>(created.get()), nullptr);

  // Assignment from an object copies every field, and only from a weighted-vector cue.
  vfr_SivCue assigned;
  assigned = static_cast<const ebs_Object&>(cue);
  EXPECT_EQ(test_support::TextOf(assigned), text);
  EXPECT_EQ(ErrorOf([&] { assigned = static_cast<const ebs_Object&>(ebs_FloatArr()); }),
            "ert_Error ebs_Object& vfr_SivCue::operator=( const ebs_Object& objectA ) : cannot "
            "convert class 'ebs_FloatArr&' into 'vfr_SivCue&'");
}

}  // namespace
}  // namespace pictor
