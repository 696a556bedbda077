// Each bit-template family, from the converter through its quantised or exported form to its
// relator, must score a shifted copy of a texture above another texture.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfh/bit_img_relators.h"
#include "pictor/face_toolkit/vfh/converters.h"
#include "pictor/face_toolkit/vfh/spectral_converter.h"
#include "pictor/face_toolkit/vfh/twins.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"

namespace pictor {
namespace {

constexpr int32_t kSide = 160;
constexpr int32_t kMargin = 10;
constexpr int32_t kCanvas = kSide + 2 * kMargin;

// Two gratings of the seed's own orientations and periods over smoothed noise (without `waves`,
// stronger noise alone), on a canvas from which the pictures are cut, so that a shifted copy is
// exact.
std::vector<float> Canvas(uint32_t seed, float waves = 1) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<float> noise(kCanvas * kCanvas);
  for (float& value : noise) value = unit(random);
  const float angle1 = 3.0f * unit(random);
  const float angle2 = angle1 + 1.0f + unit(random);
  const float period1 = 4.0f + 6.0f * unit(random);
  const float period2 = 4.0f + 6.0f * unit(random);
  std::vector<float> canvas(kCanvas * kCanvas);
  for (int32_t y = 0; y < kCanvas; ++y) {
    for (int32_t x = 0; x < kCanvas; ++x) {
      float smooth = 0;
      for (int32_t v = -2; v <= 2; ++v) {
        for (int32_t u = -2; u <= 2; ++u) {
          const int32_t nx = std::min(std::max(x + u, 0), kCanvas - 1);
          const int32_t ny = std::min(std::max(y + v, 0), kCanvas - 1);
          smooth += noise[ny * kCanvas + nx];
        }
      }
      const float wave1 =
          std::sin(6.2832f * (x * std::cos(angle1) + y * std::sin(angle1)) / period1);
      const float wave2 =
          std::sin(6.2832f * (x * std::cos(angle2) + y * std::sin(angle2)) / period2);
      canvas[y * kCanvas + x] =
          128 + waves * (45 * wave1 + 35 * wave2) + (waves > 0 ? 3 : 12) * (smooth - 12.5f);
    }
  }
  return canvas;
}

eim_ByteImage Picture(const std::vector<float>& canvas, int32_t dx, int32_t dy) {
  eim_ByteImage picture(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const float value = canvas[(y + kMargin + dy) * kCanvas + x + kMargin + dx];
      picture.at(x, y) = static_cast<uint8_t>(std::min(std::max(value, 0.0f), 255.0f));
    }
  }
  return picture;
}

// Eyes, the picture's corners, and a 3 x 3 grid of patch nodes (flag 0).
egp_SpatialGraph Reference() {
  egp_SpatialGraph graph;
  graph.appendNode(0, ets_Float3DVec(60, 60, 0));
  graph.appendNode(1, ets_Float3DVec(100, 60, 0));
  graph.appendNode(10, ets_Float3DVec(0, 0, 0));
  graph.appendNode(11, ets_Float3DVec(kSide, kSide, 0));
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t col = 0; col < 3; ++col) {
      graph.appendNode(20 + 3 * row + col, ets_Float3DVec(50.0f + 30 * col, 50.0f + 30 * row, 0))
          .bfE.setBit(0);
    }
  }
  return graph;
}

// The template of the picture, whose landmarks lie at the reference's positions moved by `move`.
ebs_ObjectPtr Template(const epi_Module& converter, const eim_ByteImage& picture,
                       ets_Float3DVec move = ets_Float3DVec(0, 0, 0)) {
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.imageID(1);
  carrier.confidence(1);
  carrier.setObject(epi_MAIN_BYTE_IMAGE, picture);
  egp_SpatialGraph landmarks = Reference();
  landmarks.translate3D(move);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, landmarks);
  converter.in(carrier);
  const epi_CommonDCR result = converter.out();
  return ebs_checkedCast<evc_IdCue>(result.item(epi_MAIN_VISUAL_CUE)).cueRefE.ptr();
}

std::vector<uint32_t> Exported(const ebs_ObjectPtr& cue) {
  const auto& template_ = dynamic_cast<const evc_Cue&>(*cue);
  std::vector<uint32_t> words(static_cast<size_t>(template_.exportSize()));
  template_.exportArr(words.data(), static_cast<int32_t>(words.size()));
  return words;
}

float ArraySim(const evc_Relator& relator, const std::vector<uint32_t>& a,
               const std::vector<uint32_t>& b) {
  return relator.sim(a.data(), static_cast<int32_t>(a.size()), b.data(),
                     static_cast<int32_t>(b.size()));
}

vfh_Converter SpectralConverter(int32_t bits, float fMax) {
  vfh_Converter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.patchWidthE = 16;
  converter.warpImageE = false;
  converter.cueBitsE = bits;
  converter.fMaxE = ebs_FloatObj(fMax);
  converter.createBitVecArrCueE = bits == vfh_Converter::kSignBits;
  // Magnitudes are positive: their signs say something only about the mean.
  converter.zeroAvgE = true;
  converter.fermiCenterE = 0.7f;
  converter.fermiFactorE = 4;
  return converter;
}

class TextureShift : public testing::Test {
 protected:
  const std::vector<float> textureE = Canvas(51);
  const eim_ByteImage originalE = Picture(textureE, 0, 0);
  const eim_ByteImage shiftedE = Picture(textureE, 3, 2);
  const eim_ByteImage otherE = Picture(Canvas(52), 0, 0);
  // Gratings repeat, so blocks of another grating could still move together: the bit images are
  // of noise.
  const std::vector<float> noiseE = Canvas(53, 0);
  const eim_ByteImage noisyE = Picture(noiseE, 0, 0);
  const eim_ByteImage noisyShiftedE = Picture(noiseE, 3, 2);
  const eim_ByteImage otherNoiseE = Picture(Canvas(54, 0), 0, 0);
};

TEST_F(TextureShift, SpectralSignBitsThroughTheirExportedForm) {
  const vfh_Converter converter = SpectralConverter(vfh_Converter::kSignBits, 6.28319f);
  const auto original = Exported(Template(converter, originalE));
  const auto shifted = Exported(Template(converter, shiftedE));
  const auto other = Exported(Template(converter, otherE));
  const vfh_BitVecArrCueRelator relator;
  EXPECT_GT(ArraySim(relator, original, shifted), ArraySim(relator, original, other) + 0.03f);
}

TEST_F(TextureShift, SpectralCompactVectors) {
  const vfh_Converter converter = SpectralConverter(8, 6.28319f);
  const ebs_ObjectPtr original = Template(converter, originalE);
  const auto& cue = ebs_checkedCast<vfr_SivCue>(*original);
  EXPECT_GT(cue.sim(ebs_checkedCast<vfr_SivCue>(*Template(converter, shiftedE))),
            cue.sim(ebs_checkedCast<vfr_SivCue>(*Template(converter, otherE))) + 0.1f);
}

TEST_F(TextureShift, BitImagesOnTheRigidGrid) {
  vfh_BitImgConverter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.ulcIdE = 10;
  converter.llcIdE = 11;
  converter.filterRadiusE = 3;
  vfh_BitImgRigid32Relator relator;
  relator.xbE = 1;
  relator.ybE = 1;
  relator.colsE = 3;
  relator.rowsE = 3;
  relator.maxDevE = 2;
  const ebs_ObjectPtr original = Template(converter, noisyE);
  const ebs_ObjectPtr shifted = Template(converter, noisyShiftedE);
  const ebs_ObjectPtr other = Template(converter, otherNoiseE);
  const auto simOf = [&](const ebs_ObjectPtr& a, const ebs_ObjectPtr& b) {
    return relator.sim(ebs_checkedCast<vfh_BitImgCue>(*a), ebs_checkedCast<vfh_BitImgCue>(*b));
  };
  EXPECT_FLOAT_EQ(simOf(original, shifted), 7.0f / 9);
  EXPECT_LT(simOf(original, other), 0.3f);
}

TEST_F(TextureShift, JoinedPatchVectors) {
  vfh_AdvancedConverter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.patchWidthE = 16;
  converter.patchBitE = 0;
  // Pixels are not shift invariant: the shifted copy's landmarks move with the texture.
  const ebs_ObjectPtr original = Template(converter, originalE);
  const ebs_ObjectPtr shifted = Template(converter, shiftedE, ets_Float3DVec(-3, -2, 0));
  const ebs_ObjectPtr other = Template(converter, otherE);
  const auto& cue = ebs_checkedCast<evc_FloatCue>(*original);
  const float same = cue.sim(ebs_checkedCast<evc_FloatCue>(*shifted));
  const float different = cue.sim(ebs_checkedCast<evc_FloatCue>(*other));
  EXPECT_GT(same, different + 0.1f);
}

TEST_F(TextureShift, TwinsOfTwoSpectralBandsThroughTheirExportedForm) {
  vfh_TwinConverter converter;
  converter.cnv1RefE = SpectralConverter(vfh_Converter::kSignBits, 6.28319f);
  converter.cnv2RefE = SpectralConverter(vfh_Converter::kSignBits, 3.14159f);
  const auto original = Exported(Template(converter, originalE));
  const auto shifted = Exported(Template(converter, shiftedE));
  const auto other = Exported(Template(converter, otherE));
  vfh_TwinRelator relator;
  relator.rel1RefE = vfh_BitVecArrCueRelator();
  relator.rel2RefE = vfh_BitVecArrCueRelator();
  vfh_TwinDecision& decision = relator.decisionE;
  decision.ls1BoundE = 0;
  decision.ls1ThrE = 0.2f;
  decision.us1ThrE = 0.9f;
  decision.us1BoundE = 1;
  decision.ls2BoundE = 0;
  decision.us2BoundE = 1;
  decision.lthSimE = 0.2f;
  decision.uthSimE = 0.9f;
  decision.maxSimE = 1;
  decision.wgt1E = 0.5f;
  decision.wgt2E = 0.5f;
  EXPECT_GT(ArraySim(relator, original, shifted), ArraySim(relator, original, other) + 0.03f);
}

}  // namespace
}  // namespace pictor
