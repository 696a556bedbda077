#include "pictor/face_toolkit/vqc/cue_creator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"
#include "pictor/face_toolkit/vqc/quantizer.h"
#include "pictor/face_toolkit/vqc/relators.h"
#include "pictor/face_toolkit/vqc/template_codes.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Gives the vector it holds.
class HeldFvc : public vcv_FeatureVectorCreator {
  EBS_CLASS(HeldFvc, vcv_FeatureVectorCreator);

 public:
  HeldFvc() = default;
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vec) const override {
    vec = vecE;
    return 0.5f;
  }

  ets_FloatVec vecE;
};

EBS_DEFINE_UNLISTED_CLASS(HeldFvc);
void HeldFvc::describe(ebs_Schema<Self>& s) { s.copied(&Self::vecE); }

namespace {

constexpr char kProcess[] =
    "float vqc_CueCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, float "
    "scoreA, evc_Cue& cueA ) const:\n";
constexpr int32_t kSide = 16;  // the normalised face
constexpr int32_t kValues = kSide * kSide;

template <class Action>
std::string ErrorOf(Action&& action) {
  const std::string error = test_support::ErrorOf(action);
  return error.rfind("ert_Error ", 0) == 0 ? error.substr(10) : error;
}

egp_SpatialGraph Graph(std::initializer_list<ets_Float3DVec> positions) {
  egp_SpatialGraph graph;
  int32_t id = 0;
  for (const ets_Float3DVec& position : positions) graph.appendNode(id++, position);
  return graph;
}

// Eyes 8 apart, the mouth below.
egp_SpatialGraph FaceGraph(float x, float y) {
  return Graph({{x, y, 0}, {x + 8, y, 0}, {x + 4, y + 8, 0}});
}

// A texture of random blobs, smooth enough to be sampled between pixels.
eim_ByteImage Texture(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> field(64 * 64);
  for (int32_t blob = 0; blob < 40; ++blob) {
    const float cx = float(random() % 64), cy = float(random() % 64);
    const float weight = float(random() % 200) - 100;
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        field[y * 64 + x] += weight * std::exp(-d2 / 18);
      }
    }
  }
  eim_ByteImage picture(64, 64);
  for (int32_t i = 0; i < 64 * 64; ++i) {
    picture.data()[i] = static_cast<uint8_t>(std::clamp(128 + field[i], 0.0f, 255.0f));
  }
  return picture;
}

// The picture moved by (dx, dy), the border repeated.
eim_ByteImage Shifted(const eim_ByteImage& picture, int32_t dx, int32_t dy) {
  eim_ByteImage moved(64, 64);
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      moved.at(x, y) = picture.at(std::clamp(x - dx, 0, 63), std::clamp(y - dy, 0, 63));
    }
  }
  return moved;
}

ebs_ObjectSet UnitWeights(int32_t count) {
  ebs_ObjectSet data;
  ebs_FloatArr weights(count);
  weights.fill(1.0f);
  data.set(0, weights);
  data.set(1, ebs_IntObj(4));
  return data;
}

// The whole chain: the grey-value creator samples a 16 x 16 normalised face, the quantiser cuts
// each value into 16 levels, and the relators compare with unit weights.
struct Chain {
  vqc_CueCreator creator;
  vqc_Relator relator;
  vqc_AdvancedRelator advancedRelator;

  Chain() {
    auto& fvc = creator.fvcE.create<vfr_DirectFeatureVectorCreator>();
    fvc.refGraphE = FaceGraph(4, 5);
    fvc.eyeDistanceE = 8;
    fvc.imageWidthE = kSide;
    auto& quantizer = creator.qtzE.create<vqc_Quantizer>();
    quantizer.qtmExpE = 4;
    for (int32_t k = 0; k < kValues; ++k) {
      quantizer.idxArrE.append(k);
      // The normalised vector's values lie around +-1 / 16.
      for (int32_t t = 1; t < 16; ++t) quantizer.thrArrE.append((t - 8) * 0.02f);
    }
    relator.dataE = UnitWeights(kValues);
    relator.simFactorE = 1;
    relator.init();
    advancedRelator = relator;
    creator.relE = relator;
    creator.cueFormatIdE = 21;
  }

  std::vector<uint32_t> Template(const eim_ByteImage& picture, const egp_SpatialGraph& graph) {
    const ebs_ObjectRef cue = creator.createTemplate(picture, graph, 0.75f);
    const auto& made = cue.object<evc_Cue>();
    std::vector<uint32_t> words(made.exportSize());
    made.exportArr(words.data(), static_cast<int32_t>(words.size()));
    return words;
  }
};

float Sim(const evc_Relator& relator, const std::vector<uint32_t>& a,
          const std::vector<uint32_t>& b) {
  return relator.sim(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

TEST(CompactTemplates, AShiftedCopyOfATextureScoresAboveAnotherTexture) {
  Chain chain;
  const eim_ByteImage texture = Texture(1), other = Texture(2);
  for (const bool advanced : {false, true}) {
    if (advanced) {
      chain.creator.cuePidE = vqc_AdvancedCue::staticClassId();
      chain.creator.relE = chain.advancedRelator;
    }
    const evc_Relator& relator =
        advanced ? static_cast<const evc_Relator&>(chain.advancedRelator) : chain.relator;
    const std::vector<uint32_t> original = chain.Template(texture, FaceGraph(20, 20));
    const std::vector<uint32_t> shifted =
        chain.Template(Shifted(texture, 5, -3), FaceGraph(25, 17));
    // A landmarker never lands on the same pixel: here the face is sampled a fraction off.
    const std::vector<uint32_t> misplaced =
        chain.Template(Shifted(texture, 5, -3), FaceGraph(25.5f, 16.75f));
    const std::vector<uint32_t> another = chain.Template(other, FaceGraph(20, 20));
    EXPECT_TRUE(relator.isConsistent(original.data(), nullptr));
    const float self = Sim(relator, original, original);
    const float same = Sim(relator, original, shifted);
    const float near = Sim(relator, original, misplaced);
    const float different = Sim(relator, original, another);
    EXPECT_NEAR(self, 1.0f, 1e-5f);
    EXPECT_GT(same, 0.9f) << advanced;
    EXPECT_GT(near, 0.9f) << advanced;
    EXPECT_LT(different, 0.7f) << advanced;
  }
}

// A creator with a held vector of 168 values and levels 0.5, 1.5, ...
vqc_CueCreator HeldCreator() {
  vqc_CueCreator creator;
  auto& fvc = creator.fvcE.create<HeldFvc>();
  auto& quantizer = creator.qtzE.create<vqc_Quantizer>();
  quantizer.qtmExpE = 4;
  for (int32_t k = 0; k < 168; ++k) {
    fvc.vecE.append(float((k * 7) % 16));
    quantizer.idxArrE.append(k);
    for (int32_t t = 0; t < 15; ++t) quantizer.thrArrE.append(t + 0.5f);
  }
  creator.cueFormatIdE = 8;
  return creator;
}

TEST(CueCreator, StampsAPlainCue) {
  vqc_CueCreator creator = HeldCreator();
  eim_ByteImage picture(10, 10);
  picture.fill(9);
  vqc_Cue cue;
  EXPECT_EQ(creator.process(picture, egp_SpatialGraph(), 0.25f, cue), 0.25f);
  EXPECT_EQ(cue.formatIdE, 8);
  EXPECT_EQ(cue.sizeE, 168);
  EXPECT_EQ(cue.dataWords()[0] & 0xFF, 0x70u);  // levels 0 and 7
  EXPECT_EQ(cue.imageStampE, picture.signature(32000));
  EXPECT_EQ(cue.invNormE, 1.0f);

  // A picture of another class has no stamp; a relator gives the norm.
  creator.relE.create<vqc_Relator>();
  creator.relE.object<vqc_Relator>().dataE = UnitWeights(168);
  creator.relE.object<vqc_Relator>().init();
  eim_FloatImage floats;
  floats.size(10, 10);
  creator.process(floats, egp_SpatialGraph(), 0.25f, cue);
  EXPECT_EQ(cue.imageStampE, 0u);
  const float raw = creator.relE.object<vqc_Relator>().rawSim(cue, cue);
  EXPECT_EQ(cue.invNormE, float(1 / std::sqrt(double(raw))));
  EXPECT_NEAR(raw * cue.invNormE * cue.invNormE, 1.0, 1e-6);
}

TEST(CueCreator, SealsAnAdvancedCueWithTheScore) {
  vqc_CueCreator creator = HeldCreator();
  creator.cuePidE = vqc_AdvancedCue::staticClassId();
  vqc_AdvancedCue cue;
  creator.process(eim_ByteImage(4, 4), egp_SpatialGraph(), 0.5f, cue);
  EXPECT_EQ(cue.words()[vqc_kAdvFormatWord], 8u);
  EXPECT_EQ(cue.words()[vqc_kAdvScoreWord], 134217728u);
  EXPECT_EQ(cue.words()[vqc_kAdvInvNormWord], 0x3F800000u);
  EXPECT_NO_THROW(cue.checkConsistency());
  creator.process(eim_ByteImage(4, 4), egp_SpatialGraph(), -1.0f, cue);
  EXPECT_EQ(cue.words()[vqc_kAdvScoreWord], 0xF0000000u);

  vqc_AdvancedRelator relator;
  relator.dataE = UnitWeights(168);
  relator.simFactorE = 1;
  relator.init();
  creator.relE = relator;
  creator.process(eim_ByteImage(4, 4), egp_SpatialGraph(), 0.5f, cue);
  EXPECT_NE(cue.words()[vqc_kAdvInvNormWord], 0x3F800000u);
  ebs_String report;
  EXPECT_TRUE(relator.isConsistent(cue.words(), &report)) << report.c_str();
}

TEST(CueCreator, RefusesWhatItCannotUse) {
  const vqc_CueCreator good = HeldCreator();
  vqc_CueCreator noFvc = good;
  noFvc.fvcE.release();
  vqc_CueCreator wrongQtz = good;
  wrongQtz.qtzE.create<vqc_Relator>();
  vqc_CueCreator advancedPid = good;
  advancedPid.cuePidE = vqc_AdvancedCue::staticClassId();
  vqc_CueCreator wrongRel = good;
  wrongRel.relE.create<vqc_AdvancedRelator>();
  vqc_CueCreator advancedWrongRel = advancedPid;
  advancedWrongRel.relE.create<vqc_Relator>();
  vqc_CueCreator otherPid = good;
  otherPid.cuePidE = vfr_SivCue::staticClassId();
  vqc_Cue plain;
  vqc_AdvancedCue advanced;
  vfr_SivCue otherCue;
  struct Case {
    const vqc_CueCreator* creator;
    evc_Cue* cue;
    std::string error;
  } cases[] = {
      {&noFvc, &plain, "missing or incorrect fvcE"},
      {&wrongQtz, &plain, "missing or incorrect qtzE"},
      {&advancedPid, &plain, "cueA (vqc_Cue) must be vqc_AdvancedCue"},
      {&wrongRel, &plain, "relE must be NULL or vqc_Relator"},
      {&advancedWrongRel, &advanced, "relE must be NULL or vqc_AdvancedRelator"},
      {&otherPid, &otherCue, "Unhandled cue type 'vfr_SivCue'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { c.creator->process(eim_ByteImage(), egp_SpatialGraph(), 0, *c.cue); }),
              kProcess + c.error);
  }
  EXPECT_EQ(plain.sizeE, 0);
  EXPECT_EQ(advanced.wordCount(), 0);

  // The relator is checked once the cue is quantised: a quantiser that fails first says so.
  vqc_CueCreator wrongRelShortThresholds = good;
  wrongRelShortThresholds.qtzE.object<vqc_Quantizer>().thrArrE.size(3, true);
  wrongRelShortThresholds.relE.create<vqc_AdvancedRelator>();
  EXPECT_TOOLKIT_ERROR(
      wrongRelShortThresholds.process(eim_ByteImage(), egp_SpatialGraph(), 0, plain),
      "thrArrE has incorrect size");
}

TEST(CueCreator, StreamsItsFieldsAndReadsVersion100) {
  vqc_CueCreator creator = HeldCreator();
  creator.fvcE.release();
  creator.cuePidE = vqc_AdvancedCue::staticClassId();
  const std::string text = test_support::TextOf(creator);
  EXPECT_NE(text.find("vqc_CueCreator 1.01\nfvc =           ebs_ObjectRef to NULL"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("cue format id = 8\ncue pid = vqc_AdvancedCue \n"), std::string::npos)
      << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_CueCreator>(text)), text);
  EXPECT_EQ(
      test_support::TextOf(test_support::Parse<vqc_CueCreator>(test_support::BinaryOf(creator))),
      text);
  std::string old = text.substr(0, text.find("cue pid"));
  old.replace(old.find("1.01"), 4, "1.00");
  EXPECT_EQ(test_support::Parse<vqc_CueCreator>(old).cuePidE, vqc_Cue::staticClassId());
  EXPECT_EQ(creator.imageClassId(), eim_ByteImage::staticClassId());
  EXPECT_EQ(creator.cueFormatId(), 8);
}

}  // namespace
}  // namespace pictor
