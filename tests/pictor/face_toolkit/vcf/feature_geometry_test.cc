// Turning or mirroring a feature must answer on the turned or mirrored window what the feature
// answered on the window itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "pictor/face_toolkit/vcf/quad_feature.h"
#include "pictor/face_toolkit/vcf/rect_feature.h"
#include "pictor/face_toolkit/vcf/scan_image.h"
#include "pictor/face_toolkit/vcf/sequence.h"
#include "pictor/face_toolkit/vcf/wave_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr int32_t kWidth = 24, kHeight = 20;

vcf_Image3C RandomImage(int32_t width, int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  vcf_Image3C image;
  image.widthE = width;
  image.heightE = height;
  image.dataE.size(width * height * 3);
  for (uint8_t& byte : image.dataE) byte = static_cast<uint8_t>(random());
  return image;
}

// The image under the operation that the feature undergoes: (x, y) of the result comes from
// source(x, y) of the original.
struct Operation {
  const char* name;
  std::function<void(vcf_Feature&)> apply;
  bool swapsSides;
  std::function<std::pair<int32_t, int32_t>(int32_t x, int32_t y, int32_t w, int32_t h)> source;
};

const Operation kOperations[] = {
    {"roll 90", [](vcf_Feature& f) { f.roll(90); }, true,
     [](int32_t x, int32_t y, int32_t, int32_t h) { return std::pair(y, h - 1 - x); }},
    {"roll -90", [](vcf_Feature& f) { f.roll(-90); }, true,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - y, x); }},
    {"roll 180", [](vcf_Feature& f) { f.roll(180); }, false,
     [](int32_t x, int32_t y, int32_t w, int32_t h) { return std::pair(w - 1 - x, h - 1 - y); }},
    {"roll 270", [](vcf_Feature& f) { f.roll(270); }, true,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - y, x); }},
    {"mirror 0", [](vcf_Feature& f) { f.mirror(0); }, false,
     [](int32_t x, int32_t y, int32_t w, int32_t) { return std::pair(w - 1 - x, y); }},
    {"mirror 90", [](vcf_Feature& f) { f.mirror(90); }, false,
     [](int32_t x, int32_t y, int32_t, int32_t h) { return std::pair(x, h - 1 - y); }},
};

vcf_Image3C Transformed(const vcf_Image3C& image, const Operation& operation) {
  const int32_t width = operation.swapsSides ? image.heightE : image.widthE;
  const int32_t height = operation.swapsSides ? image.widthE : image.heightE;
  vcf_Image3C result = image;
  result.widthE = width;
  result.heightE = height;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const auto [sx, sy] = operation.source(x, y, image.widthE, image.heightE);
      std::copy_n(image.pixel(sx, sy), 3, result.pixel(x, y));
    }
  }
  return result;
}

// A window over the whole image.
struct Window {
  explicit Window(const vcf_Image3C& image) {
    image.integrate(integrals);
    patch.place(integrals, image.widthE, image.heightE, image.widthE, image.heightE, 0, 0);
  }
  vcf_Integrals integrals;
  vcf_Patch patch;
};

template <class Atom>
void FillTables(Atom& atom, std::mt19937& random) {
  int32_t threshold = 0;
  for (uint8_t& t : atom.thrArr) t = static_cast<uint8_t>(threshold += random() % 16);
  for (int8_t& a : atom.actArr) a = static_cast<int8_t>(random());
  atom.actShift = static_cast<uint8_t>(random() % 12);
}

template <class Feature>
void Frame(Feature& feature, int32_t atoms) {
  feature.patchWidthE = kWidth;
  feature.patchHeightE = kHeight;
  feature.stageSizeArrE = ebs_ShortArr{static_cast<int16_t>(atoms)};
  feature.rejThrArrE = ebs_FloatArr{-1e30f};
  feature.activeStagesE = 1;
  feature.specsE.panE = 20;
  feature.specsE.rollE = 10;
}

vcf_QuadFeature RandomQuadFeature(unsigned seed) {
  std::mt19937 random(seed);
  vcf_QuadFeature feature;
  for (int32_t i = 0; i < 12; ++i) {
    vcf_QuadData atom;
    atom.w = static_cast<uint8_t>(1 + random() % 2);
    atom.h = static_cast<uint8_t>(1 + random() % 2);
    atom.x = static_cast<uint8_t>(random() % (kWidth - 4 * atom.w + 1));
    atom.y = static_cast<uint8_t>(random() % (kHeight - 4 * atom.h + 1));
    atom.sig = static_cast<uint16_t>(random());
    atom.color = static_cast<uint8_t>(i % 3);
    atom.argWeight = 40;
    atom.argOffset = 1;
    FillTables(atom, random);
    atom.updateCoefficients();
    feature.atomsE.push_back(atom);
  }
  Frame(feature, 12);
  return feature;
}

// Every shape on every channel.
vcf_RectFeature EveryRectShape(unsigned seed) {
  std::mt19937 random(seed);
  vcf_RectFeature feature;
  for (uint8_t type = 0; type < vcf_RectData::kTypes; ++type) {
    vcf_RectData atom;
    atom.type = type;
    atom.w = static_cast<uint8_t>(1 + random() % 3);
    atom.h = static_cast<uint8_t>(1 + random() % 3);
    while (!atom.inside(kWidth, kHeight)) atom.w = atom.h = 1;
    do {
      atom.x = static_cast<uint8_t>(random() % kWidth);
      atom.y = static_cast<uint8_t>(random() % kHeight);
    } while (!atom.inside(kWidth, kHeight));
    atom.argWeight = static_cast<uint16_t>(random() % 300);
    atom.argOffset = static_cast<int32_t>(random() % vcf_RectData::kOffsetSpan);
    for (int8_t& a : atom.actArr) a = static_cast<int8_t>(random());
    atom.actShift = static_cast<uint8_t>(random() % 12);
    feature.atomsE.push_back(atom);
  }
  Frame(feature, vcf_RectData::kTypes);
  feature.invAreaE = 1.0f / (kWidth * kHeight);
  return feature;
}

vcf_WaveFeature RandomWaveFeature(int32_t cols, unsigned seed) {
  std::mt19937 random(seed);
  vcf_WaveFeature feature;
  feature.colsE = cols;
  for (int32_t i = 0; i < 8; ++i) {
    vcf_WaveData atom;
    atom.w = atom.h = static_cast<uint8_t>(1 + random() % 2);
    atom.x = static_cast<uint8_t>(random() % (kWidth - cols * atom.w + 1));
    atom.y = static_cast<uint8_t>(random() % (kHeight - cols * atom.h + 1));
    atom.kx = static_cast<int8_t>(random());
    atom.ky = static_cast<int8_t>(random());
    // Weights symmetric about the grid's centre, as turns and mirrors keep them.
    atom.gaussStep = static_cast<uint8_t>(i % 2 ? 64 : 0);
    atom.gaussStart = static_cast<uint8_t>(i % 2 ? 128 - (cols - 1) * 32 : 0);
    atom.color = i % 3;
    atom.argWeight = 50;
    FillTables(atom, random);
    feature.atomsE.push_back(atom);
  }
  Frame(feature, 8);
  feature.accThrArrE = ebs_FloatArr{1e30f};
  return feature;
}

template <class Feature, class Compare>
void ExpectTurnsAndMirrorsFollowTheImage(const Feature& feature, Compare compare) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const vcf_Image3C image = RandomImage(kWidth, kHeight, seed);
    const Window window(image);
    for (const Operation& operation : kOperations) {
      SCOPED_TRACE(operation.name);
      Feature moved = feature;
      operation.apply(moved);
      moved.checkIntegrity();
      const Window movedWindow(Transformed(image, operation));
      compare(feature, window.patch, moved, movedWindow.patch);
    }
  }
}

TEST(FeatureGeometry, TurnedAndMirroredQuadFeaturesAnswerAsOnTheTurnedImage) {
  ExpectTurnsAndMirrorsFollowTheImage(
      RandomQuadFeature(5), [](const vcf_QuadFeature& feature, const vcf_Patch& patch,
                               const vcf_QuadFeature& moved, const vcf_Patch& movedPatch) {
        for (size_t i = 0; i < feature.atomsE.size(); ++i) {
          EXPECT_EQ(feature.atomsE[i].response(patch, 0), moved.atomsE[i].response(movedPatch, 0));
        }
        EXPECT_EQ(feature.activity(patch), moved.activity(movedPatch));
      });
}

TEST(FeatureGeometry, TurnedAndMirroredRectShapesAnswerAsOnTheTurnedImage) {
  ExpectTurnsAndMirrorsFollowTheImage(
      EveryRectShape(6), [](const vcf_RectFeature& feature, const vcf_Patch& patch,
                            const vcf_RectFeature& moved, const vcf_Patch& movedPatch) {
        for (size_t i = 0; i < feature.atomsE.size(); ++i) {
          SCOPED_TRACE(i);
          const vcf_RectData& atom = feature.atomsE[i];
          const vcf_RectData& turned = moved.atomsE[i];
          for (int32_t q : {1, 37, 4000}) {
            EXPECT_EQ(atom.activation(q * atom.response(patch)),
                      turned.activation(q * turned.response(movedPatch)));
          }
        }
        EXPECT_EQ(feature.activity(patch), moved.activity(movedPatch));
      });
}

TEST(FeatureGeometry, TurnedAndMirroredWaveAtomsMeasureTheSameEnergy) {
  for (int32_t cols : {3, 4}) {
    SCOPED_TRACE(cols);
    ExpectTurnsAndMirrorsFollowTheImage(
        RandomWaveFeature(cols, 7),
        [cols](const vcf_WaveFeature& feature, const vcf_Patch& patch, const vcf_WaveFeature& moved,
               const vcf_Patch& movedPatch) {
          for (size_t i = 0; i < feature.atomsE.size(); ++i) {
            const float response = feature.atomsE[i].response(patch, cols, 0);
            EXPECT_NEAR(response, moved.atomsE[i].response(movedPatch, cols, 0),
                        1e-5f * std::max(response, 1.0f));
          }
        });
  }
}

TEST(FeatureGeometry, TurnsMoveAtomsAndSpecsByQuarterTurns) {
  vcf_QuadFeature quad;
  Frame(quad, 1);
  quad.patchWidthE = quad.patchHeightE = 24;
  vcf_QuadData atom;
  atom.x = 2;
  atom.y = 3;
  atom.w = atom.h = 2;
  atom.sig = 0x0001;  // only the top left cell is +1
  quad.atomsE.push_back(atom);
  quad.roll(180);
  EXPECT_EQ(quad.atomsE[0].x, 14);
  EXPECT_EQ(quad.atomsE[0].y, 13);
  EXPECT_EQ(quad.atomsE[0].sig, 0x8000);
  EXPECT_EQ(quad.specsE.rollE, -170);
  EXPECT_TOOLKIT_ERROR(quad.roll(45), "angleA must be multiple of 90");
  EXPECT_TOOLKIT_ERROR(quad.mirror(45), "only angle values 0, 90 are allowed");

  // Shape 3 turned right is shape 0 negated; turned back it is itself again.
  vcf_RectData rect;
  rect.type = 3 * 4 + 1;
  rect.w = 3;
  rect.h = 2;
  rect.argOffset = 1000;
  rect.actArr[0] = 7;
  rect.rotateRight(24);
  EXPECT_EQ(rect.shape(), 0);
  EXPECT_EQ(rect.color(), 1);
  EXPECT_EQ(rect.argOffset, vcf_RectData::kOffsetSpan - 1000);
  EXPECT_EQ(rect.actArr[15], 7);
  rect.rotateLeft(24);
  EXPECT_EQ(rect.type, 3 * 4 + 1);
  EXPECT_EQ(rect.argOffset, 1000);
  EXPECT_EQ(rect.actArr[0], 7);
  EXPECT_EQ(rect.w, 3);
}

}  // namespace
}  // namespace pictor
