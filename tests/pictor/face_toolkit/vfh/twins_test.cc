#include "pictor/face_toolkit/vfh/twins.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"
#include "pictor/face_toolkit/vfs/sim_normers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A converter that stores a sign-bit cue of the carrier's confidence under the visual cue, or,
// when gated, removes the visual cue.
class StubConverter : public epi_Module {
  EBS_CLASS(StubConverter, epi_Module);

 public:
  StubConverter() = default;
  void inProcess() const override {
    epi_CommonDCR& carrier = inputDCR();
    if (gateE) {
      carrier.remove(epi_MAIN_VISUAL_CUE);
      return;
    }
    ets_FloatVec vec(4);
    vec.fill(signE);
    vfh_BitCue bits;
    bits = vec;
    evc_IdCue wrapped;
    wrapped.idE = 5;
    wrapped.cueRefE = bits;
    carrier.setObject(epi_MAIN_VISUAL_CUE, wrapped);
  }
  float signE = 1;
  bool gateE = false;
};

EBS_DEFINE_UNLISTED_CLASS(StubConverter);
void StubConverter::describe(ebs_Schema<Self>& s) {
  s.field("sign = ", &Self::signE);
  s.field("gate = ", &Self::gateE);
}

// Answers a collection with the similarities it holds, however many cues there are.
class FixedArrRelator : public evc_ArrRelator {
  EBS_CLASS(FixedArrRelator, evc_ArrRelator);

 public:
  FixedArrRelator() = default;
  void sim(const evc_Cue&, const ebs_ObjectCollection&, ebs_FloatArr& sims) const override {
    sims = simsE;
  }
  ebs_FloatArr simsE;
};

EBS_DEFINE_UNLISTED_CLASS(FixedArrRelator);
void FixedArrRelator::describe(ebs_Schema<Self>& s) { s.field("sims = ", &Self::simsE); }

namespace {

using test_support::ErrorOf;

vfh_BitCue Bits(std::vector<int> bits) {
  ets_FloatVec vec(static_cast<int32_t>(bits.size()));
  for (size_t i = 0; i < bits.size(); ++i) vec[static_cast<int32_t>(i)] = bits[i] ? 1.0f : -1.0f;
  vfh_BitCue cue;
  cue = vec;
  return cue;
}

vfh_TwinCue Twin(const evc_Cue& first, const evc_Cue* second = nullptr) {
  vfh_TwinCue twin;
  twin.cue1RefE = first;
  if (second) twin.cue2RefE = *second;
  return twin;
}

vfh_TwinDecision Decision() {
  vfh_TwinDecision decision;
  decision.ls1ThrE = 0.4f;
  decision.us1ThrE = 0.6f;
  decision.ls1BoundE = 0;
  decision.us1BoundE = 1;
  decision.minSimE = 0;
  decision.lthSimE = 0.25f;
  decision.uthSimE = 0.75f;
  decision.maxSimE = 1;
  decision.ls2BoundE = 0;
  decision.us2BoundE = 1;
  decision.wgt1E = 0.5f;
  decision.wgt2E = 0.5f;
  return decision;
}

vfh_BitVecArrCue Packed(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1, 1);
  vfr_SivCue siv;
  for (int32_t i = 0; i < 3; ++i) {
    ets_FloatVec vec(50);
    for (float& element : vec) element = value(random);
    vfh_BitCue bits;
    bits = vec;
    siv.vecArrE.append(bits);
    siv.wgtArrE.append(0.25f);
  }
  vfh_BitVecArrCue cue;
  cue = siv;
  return cue;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(static_cast<size_t>(cue.exportSize()));
  cue.exportArr(words.data(), static_cast<int32_t>(words.size()));
  return words;
}

TEST(TwinDecision, LetsTheFirstSimilarityDecideOutsideItsBand) {
  const vfh_TwinDecision decision = Decision();
  const auto none = [] { return std::pair(false, 0.0f); };
  const struct {
    float first;
    float fused;
  } alone[] = {{0.2f, 0.125f}, {0.5f, 0.5f}, {0.8f, 0.875f}, {1.5f, 1.0f}, {-3.0f, 0.0f}};
  for (const auto& c : alone) EXPECT_FLOAT_EQ(decision.map(c.first, none), c.fused) << c.first;

  // In the band the weighted sum decides, clamped to what the band allows.
  int asked = 0;
  const auto second = [&asked](float value) {
    return [&asked, value] {
      ++asked;
      return std::pair(true, value);
    };
  };
  // lo = 0.5 * 0.4 + 0 = 0.2, hi = 0.5 * 0.6 + 0.5 = 0.8.
  EXPECT_FLOAT_EQ(decision.map(0.5f, second(0.5f)), 0.25f + 0.5f * (0.5f - 0.2f) / 0.6f);
  EXPECT_FLOAT_EQ(decision.map(0.6f, second(100.0f)), 0.75f);
  EXPECT_FLOAT_EQ(decision.map(0.4f, second(-100.0f)), 0.25f);
  EXPECT_EQ(asked, 3);
  EXPECT_FLOAT_EQ(decision.map(0.9f, second(0.0f)), 0.75f + 0.25f * 0.3f / 0.4f);
  EXPECT_EQ(asked, 3);  // outside the band the second similarity is not computed
}

TEST(TwinCue, ExportsBothMembersAndSealsTheWhole) {
  const vfh_BitVecArrCue first = Packed(41);
  const vfh_BitVecArrCue second = Packed(42);
  const std::vector<uint32_t> member1 = Exported(first);
  const std::vector<uint32_t> member2 = Exported(second);

  for (const bool withSecond : {true, false}) {
    const vfh_TwinCue twin = Twin(first, withSecond ? &second : nullptr);
    const std::vector<uint32_t> words = Exported(twin);
    std::vector<uint32_t> expected = {0, 0x00415014};
    expected.insert(expected.end(), member1.begin(), member1.end());
    if (withSecond) {
      expected.insert(expected.end(), member2.begin(), member2.end());
    } else {
      expected.push_back(0);
    }
    expected.push_back(0);
    expected[0] = static_cast<uint32_t>(expected.size()) * 4;
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < expected.size(); ++i) sum += expected[i];
    expected.back() = ~sum;
    EXPECT_EQ(words, expected) << withSecond;
  }

  std::vector<uint32_t> room(static_cast<size_t>(Twin(first).exportSize() - 1));
  EXPECT_TOOLKIT_ERROR(Twin(first).exportArr(room.data(), static_cast<int32_t>(room.size())),
                       "int32 vfh_TwinCue::exportArr( uint32* arrA, int32 arrSizeA ) "
                       "const:\narrSizeA < exportArrSize()");
}

TEST(TwinCue, AveragesItsMembersWhenBothTwinsHaveTwo) {
  const vfh_BitCue a = Bits({1, 1, 1, 1});
  const vfh_BitCue b = Bits({1, 1, 0, 0});
  EXPECT_FLOAT_EQ(Twin(a, &a).sim(Twin(b, &a)), 0.5f * (0.5f + 1.0f));
  EXPECT_FLOAT_EQ(Twin(a, &a).sim(Twin(b)), 0.5f);
  EXPECT_FLOAT_EQ(Twin(a).sim(Twin(b, &a)), 0.5f);
  EXPECT_TOOLKIT_ERROR(Twin(a).sim(a), "cueA (vfh_BitCue) must be vfh_TwinCue");
  EXPECT_TOOLKIT_ERROR(vfh_TwinCue().sim(Twin(a)), "cue1 of either vfh_TwinCue is empty");
}

TEST(TwinRelators, CompareOneMemberOrFuseBoth) {
  const vfh_BitCue a = Bits({1, 1, 1, 1});
  const vfh_BitCue b = Bits({1, 1, 1, 0});
  const vfh_BitCue c = Bits({0, 0, 0, 0});

  EXPECT_FLOAT_EQ(vfh_TwinCue1Relator().sim(Twin(a, &c), Twin(b, &a)), 0.75f);
  EXPECT_FLOAT_EQ(vfh_TwinCue2Relator().sim(Twin(a, &c), Twin(b, &a)), 0.0f);
  EXPECT_EQ(vfh_TwinCue2Relator().sim(Twin(a), Twin(b, &a)), -1.0f);
  EXPECT_TOOLKIT_ERROR(vfh_TwinCue1Relator().sim(a, Twin(b)),
                       "float vfh_TwinCue1Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A "
                       ") const:\ncue1A (vfh_BitCue) must be vfh_TwinCue");
  EXPECT_TOOLKIT_ERROR(vfh_TwinCue2Relator().sim(Twin(a), b),
                       "cue2A (vfh_BitCue) must be vfh_TwinCue");

  vfh_TwinRelator relator;
  relator.decisionE = Decision();
  // s1 = 0.5 lies in the band; s2 = 0 pulls the sum down to 0.25.
  const vfh_BitCue half = Bits({1, 1, 0, 0});
  EXPECT_FLOAT_EQ(relator.sim(Twin(a, &a), Twin(half, &c)), 0.25f + 0.5f * (0.25f - 0.2f) / 0.6f);
  EXPECT_FLOAT_EQ(relator.sim(Twin(a, &a), Twin(half)), 0.5f);
  EXPECT_TOOLKIT_ERROR(relator.sim(Twin(a), vfh_TwinCue()), "cue1 of either vfh_TwinCue is empty");

  // Through the relators that it holds.
  relator.rel1RefE = vfh_TwinCue1Relator();
  EXPECT_TOOLKIT_ERROR(relator.sim(Twin(a), Twin(b)), "cue1A (vfh_BitCue) must be vfh_TwinCue");
}

TEST(TwinRelator, FusesExportedTwinsThroughItsRelators) {
  const vfh_BitVecArrCue p1 = Packed(43);
  const vfh_BitVecArrCue p2 = Packed(44);
  const vfh_BitVecArrCue q1 = Packed(45);
  const vfh_BitVecArrCue q2 = Packed(46);
  const std::vector<uint32_t> left = Exported(Twin(p1, &p2));
  const std::vector<uint32_t> right = Exported(Twin(q1, &q2));
  const std::vector<uint32_t> lone = Exported(Twin(q1));
  const auto size = [](const std::vector<uint32_t>& words) {
    return static_cast<int32_t>(words.size());
  };

  vfh_TwinRelator relator;
  relator.decisionE = Decision();
  relator.decisionE.ls1ThrE = 0;  // every first similarity lies in the band
  relator.decisionE.us1ThrE = 1;
  EXPECT_TOOLKIT_ERROR(relator.sim(left.data(), size(left), right.data(), size(right)),
                       "no relator 1 assigned");
  relator.rel1RefE = vfh_BitVecArrCueRelator();
  EXPECT_TOOLKIT_ERROR(relator.sim(left.data(), size(left), right.data(), size(right)),
                       "no relator 2 assigned");
  relator.rel2RefE = vfh_BitVecArrCueRelator();

  const vfh_BitVecArrCueRelator members;
  const std::vector<uint32_t> e1 = Exported(p1);
  const std::vector<uint32_t> e2 = Exported(p2);
  const std::vector<uint32_t> f1 = Exported(q1);
  const std::vector<uint32_t> f2 = Exported(q2);
  const float s1 = members.sim(e1.data(), size(e1), f1.data(), size(f1));
  const float s2 = members.sim(e2.data(), size(e2), f2.data(), size(f2));
  const vfh_TwinDecision& d = relator.decisionE;
  const auto both = [&] { return std::pair(true, s2); };
  const auto none = [] { return std::pair(false, 0.0f); };
  EXPECT_FLOAT_EQ(relator.sim(left.data(), size(left), right.data(), size(right)), d.map(s1, both));
  EXPECT_FLOAT_EQ(relator.sim(left.data(), size(left), lone.data(), size(lone)), d.map(s1, none));

  // Damaged arrays throw, and nothing beyond the buffers is read.
  std::vector<uint32_t> foreign = left;
  foreign[1] = 0x0041501D;
  EXPECT_TOOLKIT_ERROR(relator.sim(foreign.data(), size(foreign), right.data(), size(right)),
                       "cues have incorrect class id");
  EXPECT_TOOLKIT_ERROR(relator.sim(left.data(), size(left), foreign.data(), size(foreign)),
                       "cues have different class ids");
  std::vector<uint32_t> empty = left;
  empty[2] = 0;
  EXPECT_TOOLKIT_ERROR(relator.sim(empty.data(), size(empty), right.data(), size(right)),
                       "cue1 of either twin cue is empty");
  // A first member that claims more words than there are: its relator judges it first, and the
  // second members, which it would hide, are only looked for in the band.
  std::vector<uint32_t> boastful = left;
  boastful[2] = 0x7FFFFFFC;
  EXPECT_TOOLKIT_ERROR(relator.sim(boastful.data(), size(boastful), right.data(), size(right)),
                       "float vfh_BitVecArrCueRelator::sim( const uint32* arr1A, int32 size1A, "
                       "const uint32* arr2A, int32 size2A ) const:\ncues have different size");
  std::vector<uint32_t> boastfulToo = right;
  boastfulToo[2] = 0x7FFFFFFC;
  EXPECT_TOOLKIT_ERROR(
      relator.sim(boastful.data(), size(boastful), boastfulToo.data(), size(boastfulToo)),
      "first member claims more words than the cue data holds");
  relator.decisionE.us1ThrE = 0;  // now every first similarity decides alone
  const float s1Boastful = members.sim(boastful.data() + 2, size(boastful) - 2,
                                       boastfulToo.data() + 2, size(boastfulToo) - 2);
  EXPECT_FLOAT_EQ(
      relator.sim(boastful.data(), size(boastful), boastfulToo.data(), size(boastfulToo)),
      d.map(s1Boastful, none));
  relator.decisionE.us1ThrE = 1;
  for (int32_t length = 2; length < size(left) - 1; ++length) {  // the checksum is not read
    std::vector<uint32_t> cut(left.begin(), left.begin() + length);
    EXPECT_NE(ErrorOf([&] { relator.sim(cut.data(), length, cut.data(), length); }), "no error")
        << length;
  }
}

// Against a probe of two all-set members: first halves agreeing with a second that differs, the
// same without a second member, and a first that differs entirely.
ebs_ObjectArr Gallery() {
  const vfh_BitCue a = Bits({1, 1, 1, 1});
  const vfh_BitCue half = Bits({1, 1, 0, 0});
  const vfh_BitCue none = Bits({0, 0, 0, 0});
  ebs_ObjectArr gallery;
  gallery.append(Twin(half, &none));
  gallery.append(Twin(half));
  gallery.append(Twin(none, &a));
  return gallery;
}

TEST(TwinArrRelator, FusesEachOfACollectionWithSecondMembersWhereTheyExist) {
  const vfh_BitCue a = Bits({1, 1, 1, 1});
  const ebs_ObjectArr gallery = Gallery();

  vfh_TwinArrRelator relator;
  relator.decisionE = Decision();
  ebs_FloatArr sims;
  EXPECT_TOOLKIT_ERROR(relator.sim(Twin(a, &a), gallery, sims),
                       ": rel1RefE must either be evc_Relator or evc_ArrRelator");
  relator.rel1RefE = vfh_TwinCue1Relator();
  EXPECT_TOOLKIT_ERROR(relator.sim(Twin(a, &a), gallery, sims), ": rel2RefE must be evc_Relator");
  relator.rel2RefE = vfh_TwinCue2Relator();
  relator.sim(Twin(a, &a), gallery, sims);
  ASSERT_EQ(sims.size(), 3);
  EXPECT_FLOAT_EQ(sims[0], 0.25f + 0.5f * (0.25f - 0.2f) / 0.6f);
  EXPECT_FLOAT_EQ(sims[1], 0.5f);  // no second member: the first alone
  EXPECT_FLOAT_EQ(sims[2], 0.0f);  // rejected by the first
}

TEST(TwinArrRelator, NormalisesBeforeAndAfterFusingAndTakesAnArrayRelatorFirst) {
  const vfh_BitCue a = Bits({1, 1, 1, 1});
  const ebs_ObjectArr gallery = Gallery();

  vfh_TwinArrRelator relator;
  relator.decisionE = Decision();
  relator.rel1RefE = vfh_TwinCue1Relator();
  relator.rel2RefE = vfh_TwinCue2Relator();
  relator.simNormer1RefE = vfs_AvgSimNormer();
  relator.simNormer2RefE = vfs_AvgSimNormer();
  ebs_FloatArr sims;
  relator.sim(Twin(a, &a), gallery, sims);

  // First similarities 0.5, 0.5, 0 become (1 - 1/3 + s) / 2: 7/12, 7/12 and 1/3.
  const float banded = 7.0f / 12;
  const float fused[3] = {
      0.25f + 0.5f * (0.5f * banded + 0.5f * 0 - 0.2f) / 0.6f,  // the second members differ
      0.25f + 0.5f * (banded - 0.4f) / 0.2f,                    // no second member
      0.25f * (1.0f / 3) / 0.4f,                                // rejected by the first
  };
  const float mean = (fused[0] + fused[1] + fused[2]) / 3;
  ASSERT_EQ(sims.size(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(sims[i], (1 - mean + fused[i]) / 2, 1e-6) << i;

  // An array relator that answers fewer similarities than there are cues: those are fused.
  FixedArrRelator first;
  first.simsE.append(0.2f);
  first.simsE.append(0.5f);
  relator.rel1RefE = first;
  relator.simNormer1RefE.release();
  relator.simNormer2RefE.release();
  relator.sim(Twin(a, &a), gallery, sims);
  ASSERT_EQ(sims.size(), 2);
  EXPECT_FLOAT_EQ(sims[0], 0.125f);
  EXPECT_FLOAT_EQ(sims[1], 0.5f);
}

TEST(TwinConverter, PairsTheCuesOfItsTwoConverters) {
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.imageID(17);
  vfh_TwinConverter converter;
  EXPECT_TOOLKIT_ERROR(converter.in(carrier), "converter 1 is missing or no epi_Module");
  StubConverter positive;
  StubConverter negative;
  negative.signE = -1;
  converter.cnv1RefE = positive;
  converter.cnv2RefE = negative;

  converter.in(carrier);
  epi_CommonDCR result = converter.out();
  const auto& stored = ebs_checkedCast<evc_IdCue>(result.item(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(stored.idE, 17);
  const auto& twin = stored.cueRefE.object<vfh_TwinCue>();
  EXPECT_EQ(twin.cue1RefE.object<vfh_BitCue>().words()[0], 0xFu);
  EXPECT_EQ(twin.cue2RefE.object<vfh_BitCue>().words()[0], 0x0u);

  // Without a second cue the twin has the first only; without a first nothing is stored.
  converter.cnv2RefE.object<StubConverter>().gateE = true;
  converter.in(carrier);
  result = converter.out();
  EXPECT_TRUE(ebs_checkedCast<evc_IdCue>(result.item(epi_MAIN_VISUAL_CUE))
                  .cueRefE.object<vfh_TwinCue>()
                  .cue2RefE.empty());
  converter.cnv1RefE.object<StubConverter>().gateE = true;
  epi_CommonDCR fresh;
  fresh.approved(true);
  fresh.imageID(18);
  converter.in(fresh);
  EXPECT_FALSE(converter.out().contains(epi_MAIN_VISUAL_CUE));
}

TEST(Twins, StreamTheirFieldsUnderTheirLabels) {
  vfh_TwinRelator relator;
  relator.decisionE = Decision();
  const std::string text = test_support::TextOf(relator);
  EXPECT_NE(text.find("ls 1 thr =   0.4\nus 1 thr =   0.6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("wgt 1 = 0.5\nwgt 2 = 0.5\n"), std::string::npos) << text;
  const auto read = test_support::Parse<vfh_TwinRelator>(text);
  EXPECT_EQ(read.decisionE.uthSimE, 0.75f);
  EXPECT_EQ(test_support::TextOf(read), text);
  const std::string arr = test_support::TextOf(vfh_TwinArrRelator());
  EXPECT_NE(arr.find("sim normer 2 ref = "), std::string::npos);
  EXPECT_NE(arr.find("\nwgt 2 =            0\n"), std::string::npos) << arr;
  EXPECT_TOOLKIT_ERROR(
      {
        vfh_TwinRelator other;
        other = vfh_TwinCue();
      },
      "ebs_Object& vfh_TwinRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfh_TwinCue&' into 'vfh_TwinRelator&'");
}

}  // namespace
}  // namespace pictor
