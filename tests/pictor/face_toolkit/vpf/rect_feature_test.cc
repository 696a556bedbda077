#include "pictor/face_toolkit/vpf/rect_feature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"
#include "samples/pictor/faces/face_samples.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

vpf_RectFeature SampleFeature() {
  return Parse<vpf_SatDetector>(samples::SampleFaceDetectorText())
      .featureE.object<vpf_RectFeature>();
}

// A 24 x 24 patch of random grey values.
std::vector<uint8_t> RandomPatch(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> patch(24 * 24);
  for (uint8_t& pixel : patch) pixel = static_cast<uint8_t>(random() % 256);
  return patch;
}

// The patch's integral image laid out with a wider stride, as a detector's would be.
std::vector<uint32_t> WideIntegral(const std::vector<uint8_t>& patch, int stride) {
  std::vector<uint32_t> integral(stride * 25, 0);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      integral[(y + 1) * stride + x + 1] = integral[y * stride + x + 1] +
                                           integral[(y + 1) * stride + x] -
                                           integral[y * stride + x] + patch[y * 24 + x];
    }
  }
  return integral;
}

TEST(RectFeature, EvaluatesIntegralImagesOfAnyStrideLikeThePatch) {
  vpf_RectFeature feature = SampleFeature();
  feature.rejArrE.size(0);  // no cascade: both paths sum the classifiers
  for (unsigned seed = 0; seed < 20; ++seed) {
    const std::vector<uint8_t> patch = RandomPatch(seed);
    const float fromPatch = feature.activity(patch.data(), 24, 0, 0.05f);
    for (int stride : {25, 40, 31, 40}) {
      EXPECT_EQ(feature.activity(WideIntegral(patch, stride).data(), stride, 0.05f), fromPatch);
    }
  }
}

TEST(RectFeature, ACascadeRejectsByStage) {
  // One classifier per stage, each answering its table's last entry (10) for any window.
  vpf_RectFeature feature = SampleFeature();
  for (int i = 0; i < 4; ++i) feature.thrArrE[i] = -100;
  const std::vector<uint32_t> integral = WideIntegral(RandomPatch(1), 25);
  EXPECT_FLOAT_EQ(feature.activity(integral.data(), 25, 0), (100 + 200 + 300 + 400) / 4.0f);
  feature = SampleFeature();
  feature.rejArrE[0] = 1e6;
  EXPECT_FLOAT_EQ(feature.activity(integral.data(), 25, 0), -1);
  feature = SampleFeature();
  for (int i = 0; i < 4; ++i) feature.thrArrE[i] = -100;
  feature.rejArrE[2] = 1e6;
  EXPECT_FLOAT_EQ(feature.activity(integral.data(), 25, 0), -1.0f / 3);
  // Without stages a cascade answers nothing, like a feature without classifiers.
  feature = SampleFeature();
  for (int i = 0; i < 4; ++i) feature.rejArrE[i] = -1e30f;
  EXPECT_EQ(feature.activity(integral.data(), 25, 0), 0);
  EXPECT_EQ(vpf_RectFeature().activity(integral.data(), 25, 0), 0);
}

// Each stage judges the running sum of every classifier so far, so a stage passes on what earlier
// stages carry. The feature has one stored form, version 1.01; a later version is refused.
TEST(RectFeature, StagesJudgeTheCarriedSumInTheOneStoredForm) {
  // One classifier per stage, each answering 100 for any window.
  vpf_RectFeature feature = SampleFeature();
  for (int i = 0; i < 4; ++i) feature.thrArrE[i] = -100;
  feature.rejArrE[1] = 150;
  const std::vector<uint8_t> patch = RandomPatch(2);
  const std::vector<uint32_t> integral = WideIntegral(patch, 25);
  EXPECT_FLOAT_EQ(feature.activity(integral.data(), 25, 0), (100 + 50 + 300 + 400) / 4.0f);
  EXPECT_FLOAT_EQ(feature.activity(patch.data(), 24, 0, 0), (400 - feature.rejArrE[3]) / 4);

  const std::string text = TextOf(feature);
  EXPECT_EQ(text.rfind("vpf_RectFeature 1.01", 0), 0u) << text;
  std::string later = text;
  later.replace(0, std::string("vpf_RectFeature 1.01").size(), "vpf_RectFeature 1.02");
  const std::string last = "prp tst fnr = ";
  const size_t end = later.find('\n', later.find(last));
  ASSERT_NE(end, std::string::npos) << later;
  later.insert(end + 1, "restart stages = 1\n");
  EXPECT_THROW(Parse<vpf_RectFeature>(later), ert_Error);
}

// A response rounds to its table bin to nearest, ties to even, and clamps to the table; no
// value, however large or undefined, reaches outside it.
TEST(RectFeature, RoundsEachResponseToTheNearestBinOfTheTable) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr int32_t kLarge = 1 << 23;  // a table whose bins go past 2^22
  struct Case {
    float value;
    int32_t size;
    int32_t bin;
  };
  const Case cases[] = {
      {0.5f, 16, 0},
      {std::nextafter(0.5f, 1.0f), 16, 1},
      {1.5f, 16, 2},
      {2.5f, 16, 2},
      {2.4999998f, 16, 2},
      {13.5f, 16, 14},
      {14.5f, 16, 14},
      {std::nextafter(14.5f, 15.0f), 16, 15},
      {15, 16, 15},
      {1e30f, 16, 15},
      {kInfinity, 16, 15},
      {-0.5f, 16, 0},
      {-0.0f, 16, 0},
      {-7.5f, 16, 0},
      {-1e30f, 16, 0},
      {-kInfinity, 16, 0},
      {kNaN, 16, 0},
      {std::numeric_limits<float>::denorm_min(), 16, 0},
      {0.7f, 1, 0},
      {5, 0, 0},
      {4194302.5f, 1 << 22, 4194302},
      {4194302.75f, 1 << 22, 4194303},
      {4194303.5f, (1 << 22) + 1, 4194304},
      {4194303.5f, kLarge, 4194304},
      {4194304.5f, kLarge, 4194304},
      {4194305.5f, kLarge, 4194306},
      {4194305, kLarge, 4194305},
      {8388605, kLarge, 8388605},
      {8388605.5f, kLarge, 8388606},
      {8388606.5f, kLarge, 8388606},
      {8388607, kLarge, 8388607},
      {3.5f, kLarge, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vpf_tableBin(c.value, c.size), c.bin) << c.value << " in " << c.size;
  }
}

TEST(RectFeature, RotatesAndMirrorsItsWindow) {
  const vpf_RectFeature original = SampleFeature();
  vpf_RectFeature turned = original;
  turned.rotateRight90();
  turned.rotateLeft90();
  EXPECT_EQ(TextOf(turned), TextOf(original));
  turned.mirrorX();
  turned.mirrorX();
  turned.mirrorY();
  turned.mirrorY();
  EXPECT_EQ(TextOf(turned), TextOf(original));

  // A turned feature on a turned patch answers as the original on the original.
  const std::vector<uint8_t> patch = RandomPatch(5);
  std::vector<uint8_t> right(patch.size()), mirrored(patch.size());
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      right[x * 24 + (23 - y)] = patch[y * 24 + x];
      mirrored[y * 24 + (23 - x)] = patch[y * 24 + x];
    }
  }
  vpf_RectFeature plain = original;
  plain.rejArrE.size(0);
  vpf_RectFeature rotated = plain, flipped = plain;
  rotated.rotateRight90();
  flipped.mirrorX();
  const float expected = plain.activity(patch.data(), 24, 0, 0.05f);
  EXPECT_EQ(rotated.activity(right.data(), 24, 0, 0.05f), expected);
  EXPECT_EQ(flipped.activity(mirrored.data(), 24, 0, 0.05f), expected);
}

// Corner indices are int16: a turn that would place a corner past 32767 in the new window's
// layout is refused, and nothing moves.
TEST(RectFeature, RefusesTurnsThatTakeACornerIndexPastInt16) {
  vpf_RectFeature tall;
  tall.patchWidthE = 10;
  tall.patchHeightE = 3000;
  tall.tblSizeE = 1;
  for (const int16_t corner : {9, 10, 20, 21}) tall.idxArrE.append(corner);  // x 9 to 10, y 0 to 1
  tall.cntArrE.append(1);
  tall.wgtArrE.append(1);
  tall.thrArrE.append(0);
  tall.actArrE.append(1);
  tall = Parse<vpf_RectFeature>(TextOf(tall));
  const std::string before = TextOf(tall);
  vpf_RectFeature moved = tall;
  // Turned right the rectangle lies in rows 9 to 10 of a window 3001 entries wide: 33010.
  EXPECT_TOOLKIT_ERROR(moved.rotateRight90(),
                       "void vpf_RectFeature::rotateRight90():\ncorner index out of range");
  EXPECT_EQ(TextOf(moved), before);
  // Turned left it lies in rows 0 to 1.
  moved.rotateLeft90();
  EXPECT_EQ(moved.idxArrE[3], 1 * 3001 + 1);
}

TEST(RectFeature, RefusesCornersAndSizesThatDoNotFit) {
  const std::string text = TextOf(SampleFeature());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  EXPECT_TOOLKIT_ERROR(Parse<vpf_RectFeature>(replaced("( 185, 189,", "( 185, 900,")),
                       "corner index out of range");
  EXPECT_TOOLKIT_ERROR(Parse<vpf_RectFeature>(replaced("( 185, 189,", "( 185, 188,")),
                       "corners do not form a rectangle");
  EXPECT_TOOLKIT_ERROR(Parse<vpf_RectFeature>(replaced("( 2, 2, 2, 2 )", "( 2, 2, 2, 3 )")),
                       "rectangle arrays mismatch");
  EXPECT_TOOLKIT_ERROR(Parse<vpf_RectFeature>(replaced("tbl size =     16", "tbl size = 17")),
                       "classifier arrays mismatch");
}

// With its cascade, and without one, when the whole sum decides.
TEST(CompactRectFeature, AnswersLikeTheRectangleFeatureOnDrawnFaces) {
  for (const bool cascade : {true, false}) {
    SCOPED_TRACE(cascade);
    vpf_RectFeature feature = SampleFeature();
    if (!cascade) feature.rejArrE.size(0);
    const vpf_CompactRectFeature compact(feature);
    EXPECT_EQ(compact.dataE[0], 16384);  // weights of at most 31 stay unscaled
    EXPECT_EQ(TextOf(Parse<vpf_CompactRectFeature>(TextOf(compact))), TextOf(compact));

    samples::GreyImage grey(120, 100, 90);
    samples::DrawFace(grey, 20, 15, 2);
    samples::AddNoise(grey, 12, 9);
    eim_ByteImage image(grey.width, grey.height);
    std::copy(grey.pixels.begin(), grey.pixels.end(), image.data());
    vpf_SatScanner scanner;
    scanner.assign(image, ets_IntRect());
    scanner.goToScale(2);
    int faces = 0;
    int others = 0;
    do {
      const float exact = scanner.evaluate(feature, 100 * 576 * 576);
      const float fixed = scanner.evaluate(compact, 100 * 576 * 576);
      if (exact < 0) {
        EXPECT_LT(fixed, 0);
        ++others;
        continue;
      }
      ++faces;
      EXPECT_NEAR(fixed, exact, 0.05f * exact + 1);
    } while (scanner.next());
    EXPECT_GT(faces, 0);
    EXPECT_GT(others, faces);
  }
}

// A 2 x 2 window of one-pixel classifiers, with two-entry tables.
vpf_RectFeature PixelClassifiers(const std::vector<float>& weights,
                                 const std::vector<float>& thresholds,
                                 const std::vector<float>& tables, const std::vector<float>& rej) {
  vpf_RectFeature feature;
  feature.patchWidthE = feature.patchHeightE = 2;
  feature.tblSizeE = 2;
  for (size_t i = 0; i < weights.size(); ++i) {
    for (int16_t corner : {0, 1, 3, 4}) feature.idxArrE.append(corner);
    feature.cntArrE.append(1);
    feature.wgtArrE.append(weights[i]);
    feature.thrArrE.append(thresholds[i]);
  }
  for (float value : tables) feature.actArrE.append(value);
  for (float value : rej) feature.rejArrE.append(value);
  return feature;
}

TEST(CompactRectFeature, ScalesInFloatByTheLargestOfAllTables) {
  // Each of these products lies within a float step of half a unit: rounded to a float first it
  // comes out one unit off the exact product's rounding.
  const vpf_CompactRectFeature compact(
      PixelClassifiers({40, 0.780619979f}, {0, -15.6000986f}, {3.3f, 0, 2.0010891f, 0}, {}));
  const int16_t expected[] = {21141, 1, 2, 1, 0, 0, 1,   1,      31744, -512, 32000,
                              0,     1, 0, 0, 1, 1, 620, -16486, 19404, 0};
  ASSERT_EQ(compact.dataE.size(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(compact.dataE[i], expected[i]) << i;

  // The second classifier closes no stage and is left out, but its table sets the scale.
  const vpf_CompactRectFeature staged(
      PixelClassifiers({1, 1}, {0, 0}, {2, -1, 100, 0}, {1, vpf_kNoStage * 10}));
  EXPECT_EQ(staged.dataE[1], 1);
  EXPECT_FLOAT_EQ(staged.actAdjustE, 100.0f / 32000);
  EXPECT_EQ(staged.dataE[10], 320);  // 2 less the stage threshold 1, times 32000 / 100
}

// A window is limited only where its numbers would wrap: the rectangle feature's integral image
// of (w + 1) x (h + 1) entries is indexed with int32, the compact feature's rectangles are int16.
TEST(RectFeature, ReadsWindowsUpToTheLimitsOfTheirIndices) {
  struct Case {
    int32_t width, height;
    bool rectReads, compactReads;
  };
  for (const Case c : {Case{5000, 5000, true, true}, Case{32767, 32767, true, true},
                       Case{32768, 1, true, false}, Case{46339, 46339, true, false},
                       Case{46340, 46340, false, false}, Case{-1, 24, false, false}}) {
    for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      vpf_RectFeature rect;
      rect.patchWidthE = c.width;
      rect.patchHeightE = c.height;
      vpf_CompactRectFeature compact;
      compact.patchWidthE = c.width;
      compact.patchHeightE = c.height;
      if (c.rectReads) {
        EXPECT_EQ(Parse<vpf_RectFeature>(Written(rect, type)).patchWidth(), c.width) << c.width;
      } else {
        EXPECT_TOOLKIT_ERROR(Parse<vpf_RectFeature>(Written(rect, type)),
                             "patch size out of range");
      }
      if (c.compactReads) {
        EXPECT_EQ(Parse<vpf_CompactRectFeature>(Written(compact, type)).patchHeight(), c.height);
      } else {
        EXPECT_TOOLKIT_ERROR(Parse<vpf_CompactRectFeature>(Written(compact, type)),
                             "patch size out of range");
      }
    }
  }
}

// A compact feature keeps its rectangles in int16, and its mirrors place them at the window's
// side less corner and size: a window beyond 32767 pixels a side is refused when compacted as it is
// when read, where a mirror would wrap a rectangle to a place before the window.
TEST(CompactRectFeature, CompactsWindowsUpTo32767PixelsASide) {
  for (const auto& [width, height, compacts] :
       {std::tuple(32767, 1, true), {40000, 1, false}, {1, 40000, false}}) {
    vpf_RectFeature rect;
    rect.patchWidthE = width;
    rect.patchHeightE = height;
    rect.tblSizeE = 1;
    for (const int16_t corner : {0, 1, 0, 1}) rect.idxArrE.append(corner);  // x 0 to 1, no height
    rect.cntArrE.append(1);
    rect.wgtArrE.append(1);
    rect.thrArrE.append(0);
    rect.actArrE.append(1);
    rect = Parse<vpf_RectFeature>(TextOf(rect));
    if (compacts) {
      vpf_CompactRectFeature compact(rect);
      compact.mirrorX();
      EXPECT_EQ(compact.dataE[4], width - 1);  // x0 of the one rectangle
      EXPECT_EQ(Parse<vpf_CompactRectFeature>(TextOf(compact)).patchWidth(), width);
    } else {
      EXPECT_TOOLKIT_ERROR(vpf_CompactRectFeature{rect},
                           "vpf_CompactRectFeature& vpf_CompactRectFeature::operator=( const "
                           "vpf_RectFeature& rectFeatureA ):patch size out of range")
          << width << " x " << height;
    }
  }
}

TEST(CompactRectFeature, RefusesWhatItCannotDo) {
  vpf_CompactRectFeature empty;
  EXPECT_TOOLKIT_ERROR(empty.rotateRight90(), "Feature is empty");
  EXPECT_TOOLKIT_ERROR(empty.mirrorY(), "Feature is empty");
  EXPECT_EQ(empty.activity(static_cast<const uint32_t*>(nullptr), 25, 1), 0);
  const uint8_t patch[1] = {};
  EXPECT_TOOLKIT_ERROR(vpf_CompactRectFeature(SampleFeature()).activity(patch, 24, 0, 1),
                       "function is not available");

  vpf_RectFeature heavy = SampleFeature();
  heavy.thrArrE[0] = 100;
  EXPECT_TOOLKIT_ERROR(vpf_CompactRectFeature{heavy}, "threshold (");
  // A scaled value just beyond the range is refused, though it would round into it.
  for (const auto& [threshold, accepted] :
       {std::pair{32.499267578125f, false}, std::pair{32.4990234375f, true}}) {
    const vpf_RectFeature feature = PixelClassifiers({1}, {threshold}, {1, 0}, {});
    if (accepted) {  // 32767 once scaled
      EXPECT_EQ(vpf_CompactRectFeature{feature}.dataE[9], 32767);
    } else {
      EXPECT_TOOLKIT_ERROR(vpf_CompactRectFeature{feature},
                           "threshold (32767.250000) out of range");
    }
  }
  std::string text = TextOf(vpf_CompactRectFeature(SampleFeature()));
  text.replace(text.find("( 16384, 4, 1, 2, 10, 7,"), 24, "( 16384, 4, 1, 2, 22, 7,");
  EXPECT_TOOLKIT_ERROR(Parse<vpf_CompactRectFeature>(text), "rectangle out of the window");

  const vpf_CompactRectFeature compact(SampleFeature());
  // An inverse deviation far above 1 saturates the fixed-point normalisation.
  const std::vector<uint32_t> integral = WideIntegral(RandomPatch(3), 25);
  EXPECT_EQ(compact.activity(integral.data(), 25, 10), compact.activity(integral.data(), 25, 1e6f));
  vpf_CompactRectFeature turned = compact;
  turned.rotateLeft90();
  turned.rotateRight90();
  turned.mirrorX();
  turned.mirrorX();
  EXPECT_EQ(TextOf(turned), TextOf(compact));
}

}  // namespace
}  // namespace pictor
