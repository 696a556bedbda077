// Quad and wave atoms against their measurements written out pixel by pixel; turned or mirrored
// features answer the turned or mirrored window; wave cascades accept early.
#include "pictor/face_toolkit/vlf/quad_wave_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <type_traits>

#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;
using test_support::Written;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kWidth = 24, kHeight = 20;

double CellSum(const eim_ByteImage& image, int32_t x, int32_t y, int32_t w, int32_t h) {
  double sum = 0;
  for (int32_t j = y; j < y + h; ++j) {
    for (int32_t i = x; i < x + w; ++i) sum += image.row(j)[i];
  }
  return sum;
}

// A * Q - S^2 over the grid's pixels.
double GridVariance(const eim_ByteImage& image, int32_t x, int32_t y, int32_t width,
                    int32_t height) {
  double sum = 0, squares = 0;
  for (int32_t j = y; j < y + height; ++j) {
    for (int32_t i = x; i < x + width; ++i) {
      sum += image.row(j)[i];
      squares += image.row(j)[i] * image.row(j)[i];
    }
  }
  return static_cast<double>(width) * height * squares - sum * sum;
}

template <class Atom>
void Place(Atom& atom, std::mt19937& random, int32_t cells) {
  atom.w = static_cast<uint8_t>(1 + random() % 3);
  atom.h = static_cast<uint8_t>(1 + random() % 3);
  atom.x = static_cast<uint8_t>(random() % (kWidth - cells * atom.w + 1));
  atom.y = static_cast<uint8_t>(random() % (kHeight - cells * atom.h + 1));
  for (int32_t k = 0; k < 15; ++k) atom.thrArr[k] = static_cast<uint8_t>(10 + 15 * k);
  for (int8_t& vote : atom.actArr) vote = static_cast<int8_t>(random() % 200 - 100);
  atom.actShift = 10;
}

template <class Feature>
void OneStagePerAtom(Feature& feature) {
  feature.patchWidthE = kWidth;
  feature.patchHeightE = kHeight;
  for (size_t i = 0; i < feature.atomsE.size(); ++i) {
    feature.stageSizeArrE.append(1);
    feature.rejThrArrE.append(-1e9f);
  }
  feature.resetActiveStages();
}

vlf_CompactQuadFeature RandomQuadFeature() {
  std::mt19937 random(5);
  vlf_CompactQuadFeature feature;
  for (int32_t i = 0; i < 12; ++i) {
    vlf_CompactQuadData atom;
    Place(atom, random, 4);
    atom.sig = static_cast<uint16_t>(random());
    atom.updateCoefficients();
    atom.argOffset = 1;
    atom.argWeight = 110;
    feature.atomsE.push_back(atom);
  }
  OneStagePerAtom(feature);
  feature.checkIntegrity();
  return feature;
}

vlf_CompactWaveFeature RandomWaveFeature(int32_t cols) {
  std::mt19937 random(9);
  vlf_CompactWaveFeature feature;
  feature.colsE = cols;
  for (int32_t i = 0; i < 8; ++i) {
    vlf_CompactWaveData atom;
    Place(atom, random, cols);
    atom.kx = static_cast<int8_t>(random() % 128 - 64);
    atom.ky = static_cast<int8_t>(random() % 128 - 64);
    if (i % 2 == 1) {
      atom.gaussStep = static_cast<uint8_t>(256 / (cols - 1) / 2);
      atom.gaussStart = static_cast<uint8_t>(128 - atom.gaussStep * (cols - 1) / 2);
    }
    atom.argWeight = 200;
    feature.atomsE.push_back(atom);
    feature.accThrArrE.append(1e9f);
  }
  OneStagePerAtom(feature);
  feature.checkIntegrity();
  return feature;
}

TEST(CompactQuadData, ContrastIsTheSignedCellSumOverTheGridDeviation) {
  const Window window(RandomImage(kWidth, kHeight, 2));
  for (const vlf_CompactQuadData& atom : RandomQuadFeature().atomsE) {
    double signedSum = 0;
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 4; ++c) {
        const double cell =
            CellSum(window.image, atom.x + c * atom.w, atom.y + r * atom.h, atom.w, atom.h);
        signedSum += ((atom.sig >> (4 * r + c)) & 1 ? 1 : -1) * cell;
      }
    }
    const double v = GridVariance(window.image, atom.x, atom.y, 4 * atom.w, 4 * atom.h);
    EXPECT_NEAR(atom.response(window.patch, 0), signedSum / std::sqrt(v), 1e-5);
  }
  // The signed sum is rounded to float before the division: over a grid of 316 x 316 pixels it
  // exceeds 2^24 and loses its last bit.
  constexpr int32_t kLarge = 316;
  std::mt19937 random(1);
  eim_ByteImage large(kLarge, kLarge);
  int64_t sum = 0, squares = 0;
  for (int32_t i = 0; i < kLarge * kLarge; ++i) {
    const int32_t value = 160 + static_cast<int32_t>(random() % 21);
    large.data()[i] = static_cast<uint8_t>(value);
    sum += value;
    squares += value * value;
  }
  vlf_CompactQuadData whole;
  whole.w = whole.h = kLarge / 4;
  whole.sig = 0xFFFF;
  whole.updateCoefficients();
  const float area = kLarge * kLarge;
  const float d = area * static_cast<float>(squares) - static_cast<float>(sum) * sum;
  ASSERT_NE(double{static_cast<float>(sum)}, static_cast<double>(sum));
  EXPECT_EQ(whole.response(Window(large).patch, 0),
            static_cast<float>(static_cast<float>(sum) / std::sqrt(double{d})));

  // A flat grid measures 0.
  eim_ByteImage flat(kWidth, kHeight);
  flat.fill(77);
  const Window uniform(flat);
  EXPECT_EQ(RandomQuadFeature().atomsE[0].response(uniform.patch, 0), 0);
  EXPECT_TOOLKIT_ERROR(vlf_CompactQuadData::getSig(&RandomQuadFeature().atomsE[0].sig, 4, 0),
                       "row or column out of range");
}

TEST(CompactWaveData, EnergyIsTheWindowedFourierCoefficientOverTheGridVariance) {
  const Window grid(RandomImage(kWidth, kHeight, 4));
  for (const int32_t n : {3, 4}) {
    for (const vlf_CompactWaveData& atom : RandomWaveFeature(n).atomsE) {
      const double mean = CellSum(grid.image, atom.x, atom.y, n * atom.w, n * atom.h) / (n * n);
      const int32_t centreX = -atom.kx * (n / 2) + (n % 2 == 0 ? atom.kx >> 1 : 0);
      const int32_t centreY = -atom.ky * (n / 2) + (n % 2 == 0 ? atom.ky >> 1 : 0);
      const auto weight = [&](int32_t k) {
        if (atom.gaussStep == 0) return 1.0;
        const double t = (atom.gaussStart + k * atom.gaussStep - 128) / 128.0;
        return std::exp(-9 * t * t);
      };
      double c = 0, d = 0;
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
          const double value =
              (CellSum(grid.image, atom.x + j * atom.w, atom.y + i * atom.h, atom.w, atom.h) -
               mean) *
              weight(i) * weight(j);
          const int32_t phase = (centreX + centreY + j * atom.kx + i * atom.ky) & 255;
          c += value * std::cos(2 * kPi * phase / 256);
          d += value * std::sin(2 * kPi * phase / 256);
        }
      }
      const double v = GridVariance(grid.image, atom.x, atom.y, n * atom.w, n * atom.h);
      const double expected = (c * c + d * d) / v;
      EXPECT_NEAR(atom.response(grid.patch, n, 0), expected, 1e-4 * (1 + expected));
    }
  }
}

TEST(CompactQuadWaveFeatures, TurnedOrMirroredFeatureAnswersTheTurnedOrMirroredWindow) {
  const vlf_CompactQuadFeature quad = RandomQuadFeature();
  const vlf_CompactWaveFeature wave = RandomWaveFeature(4);
  const eim_ByteImage image = RandomImage(kWidth, kHeight, 6);
  const Window plain(image);
  ASSERT_NE(quad.activity(plain.patch), 0);
  for (const Operation& operation : kOperations) {
    const Window turned(Transformed(image, operation));
    vlf_CompactQuadFeature turnedQuad = quad;
    operation.apply(turnedQuad);
    EXPECT_EQ(turnedQuad.activity(turned.patch), quad.activity(plain.patch)) << operation.name;
    vlf_CompactWaveFeature turnedWave = wave;
    operation.apply(turnedWave);
    for (size_t i = 0; i < wave.atomsE.size(); ++i) {
      const float energy = wave.atomsE[i].response(plain.patch, 4, 0);
      EXPECT_NEAR(turnedWave.atomsE[i].response(turned.patch, 4, 0), energy, 1e-5 * (1 + energy))
          << operation.name << " atom " << i;
    }
  }
}

TEST(CompactWaveFeature, AcceptsEarlyAboveTheAcceptanceThreshold) {
  vlf_CompactWaveFeature wave = RandomWaveFeature(3);
  const Window window(RandomImage(kWidth, kHeight, 8));
  vlf_Opinion all;
  EXPECT_EQ(wave.process(window.patch, all), vlf_kPassed);
  EXPECT_EQ(all.stageE, 8u);

  const float first = wave.atomsE[0].activation(wave.atomsE[0].response(window.patch, 3, 0));
  wave.accThrArrE[0] = first - 1;
  vlf_Opinion early;
  EXPECT_EQ(wave.process(window.patch, early), vlf_kAccepted);
  EXPECT_EQ(early.stageE, 0u);
  EXPECT_EQ(early.stagesE, 8u);
  EXPECT_EQ(early.activityE, first);

  // Stored without acceptance thresholds: never early.
  wave.accThrArrE.size(0);
  const vlf_CompactWaveFeature read = Parse<vlf_CompactWaveFeature>(TextOf(wave));
  ASSERT_EQ(read.accThrArrE.size(), 8);
  vlf_Opinion late;
  EXPECT_EQ(read.process(window.patch, late), vlf_kPassed);
}

// Grids of more pixels than the 32-bit square sum holds measure over the variance of their pixels
// as smaller grids do: 320 x 320 bright pixels, a quad atom and a wave atom of 4 x 4 cells of 80.
TEST(CompactQuadWaveFeatures, GridsBeyondTheSquareSumLimitMeasureOverTheirVariance) {
  constexpr int32_t kSide = 320, kCell = kSide / 4;
  const Window window(RandomImage(kSide, kSide, 6, 200));
  const eim_ByteImage& bright = window.image;
  const double v = GridVariance(bright, 0, 0, kSide, kSide);

  vlf_CompactQuadData quad;
  quad.w = quad.h = kCell;
  quad.sig = 0x0F0F;  // rows 0 and 2 count +1
  quad.updateCoefficients();
  double signedSum = 0;
  for (int32_t r = 0; r < 4; ++r) {
    signedSum += (r % 2 == 0 ? 1 : -1) * CellSum(bright, 0, r * kCell, kSide, kCell);
  }
  EXPECT_NEAR(quad.response(window.patch, 0), signedSum / std::sqrt(v),
              1e-4 * std::abs(signedSum / std::sqrt(v)));

  vlf_CompactWaveData wave;
  wave.w = wave.h = kCell;
  wave.kx = 64;  // a quarter turn per cell column, centred: phases -96, -32, 32, 96 in 1/256 turn
  double c = 0, d = 0;
  for (int32_t j = 0; j < 4; ++j) {
    const double column =
        CellSum(bright, j * kCell, 0, kCell, kSide) - CellSum(bright, 0, 0, kSide, kSide) / 4;
    const double phase = 2 * kPi * (64 * j - 96) / 256;
    c += column * std::cos(phase);
    d += column * std::sin(phase);
  }
  const double energy = (c * c + d * d) / v;
  EXPECT_NEAR(wave.response(window.patch, 4, 0), energy, 1e-3 * energy);
}

// A feature of one atom at (10, 20) whose pattern spans 8 x 8 pixels, in a window of the size.
template <class Feature>
Feature EightPixelAtomIn(int32_t width, int32_t height) {
  Feature feature;
  typename decltype(feature.atomsE)::value_type atom;
  atom.x = 10;
  atom.y = 20;
  if constexpr (std::is_same_v<Feature, vlf_CompactRectFeature>) {
    atom.type = 7;  // 2 x 2 cells
    atom.w = atom.h = 4;
  } else {
    atom.w = atom.h = 2;  // 4 x 4 cells
  }
  if constexpr (std::is_same_v<Feature, vlf_CompactWaveFeature>) {
    feature.colsE = 4;
    feature.accThrArrE.append(1e9f);
  }
  feature.atomsE.push_back(atom);
  feature.stageSizeArrE.append(1);
  feature.rejThrArrE.append(-1e9f);
  feature.patchWidthE = width;
  feature.patchHeightE = height;
  feature.resetActiveStages();
  return feature;
}

// A move stores the atom's new corner in a byte: in a window beyond 256 pixels a move that would
// take it past 255 is refused and leaves the atom where it was.
template <class Feature>
void ExpectMovesKeepCornersInAByte(const char* name) {
  struct Case {
    const char* move;
    std::function<void(vlf_Feature&)> run;
    int32_t width, height;  // the largest window in which the atom moves
  };
  const Case cases[] = {
      {"mirror 0", [](vlf_Feature& f) { f.mirror(0); }, 255 + 10 + 8, 600},
      {"mirror 90", [](vlf_Feature& f) { f.mirror(90); }, 600, 255 + 20 + 8},
      {"roll 90", [](vlf_Feature& f) { f.roll(90); }, 600, 255 + 20 + 8},
      {"roll -90", [](vlf_Feature& f) { f.roll(-90); }, 255 + 10 + 8, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << name << " " << c.move);
    Feature moved = EightPixelAtomIn<Feature>(c.width, c.height);
    c.run(moved);
    EXPECT_EQ(std::max(moved.atomsE[0].x, moved.atomsE[0].y), 255);
    Feature beyond =
        EightPixelAtomIn<Feature>(c.width + (c.width < 600), c.height + (c.height < 600));
    EXPECT_TOOLKIT_ERROR(c.run(beyond), "an atom would move to a corner beyond 255");
    EXPECT_EQ(beyond.atomsE[0].x, 10);
    EXPECT_EQ(beyond.atomsE[0].y, 20);
  }
}

TEST(CompactFeatures, RefuseMovesThatWouldTakeAnAtomsCornerBeyondAByte) {
  ExpectMovesKeepCornersInAByte<vlf_CompactRectFeature>("rect");
  ExpectMovesKeepCornersInAByte<vlf_CompactQuadFeature>("quad");
  ExpectMovesKeepCornersInAByte<vlf_CompactWaveFeature>("wave");
}

TEST(CompactQuadWaveFeatures, StreamsRoundTripAndRefuseAtomsOutsideTheWindow) {
  const vlf_CompactQuadFeature quad = RandomQuadFeature();
  const vlf_CompactWaveFeature wave = RandomWaveFeature(4);
  const Window window(RandomImage(kWidth, kHeight, 1));
  for (const auto type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(Parse<vlf_CompactQuadFeature>(Written(quad, type)).activity(window.patch),
              quad.activity(window.patch));
    EXPECT_EQ(TextOf(Parse<vlf_CompactWaveFeature>(Written(wave, type))), TextOf(wave));
  }
  vlf_CompactQuadFeature outside = quad;
  outside.atomsE[3].x = kWidth - 1;
  EXPECT_TOOLKIT_ERROR(Parse<vlf_CompactQuadFeature>(TextOf(outside)), "Integrity test failed");
  vlf_CompactWaveFeature runaway = wave;
  runaway.atomsE[1].gaussStart = 250;
  EXPECT_TOOLKIT_ERROR(Parse<vlf_CompactWaveFeature>(TextOf(runaway)), "leave the table");
  vlf_CompactQuadFeature negative = quad;
  negative.activeStagesE = -1;
  EXPECT_EQ(negative.activity(window.patch), 0);
}

}  // namespace
}  // namespace pictor
