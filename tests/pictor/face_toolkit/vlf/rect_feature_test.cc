// The box cascade measures its patterns on the integral image: each atom must equal the weighted
// pixel sums of its cells, and a turned or mirrored feature must answer on the turned or mirrored
// window what it answered on the window itself.
#include "pictor/face_toolkit/vlf/rect_feature.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcf/rect_shapes.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "tests/pictor/face_toolkit/vlf/windows.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
using test_support::Parse;
using test_support::TextOf;
using test_support::Written;
namespace {

int64_t BruteForce(const eim_ByteImage& image, const vlf_CompactRectData& atom) {
  const vcf_RectShape& shape = vcf_rectShape(atom.type);
  int64_t total = 0;
  for (int32_t r = 0; r < shape.rows; ++r) {
    for (int32_t c = 0; c < shape.cols; ++c) {
      int64_t cell = 0;
      for (int32_t y = 0; y < atom.h; ++y) {
        for (int32_t x = 0; x < atom.w; ++x) {
          cell += image.row(atom.y + r * atom.h + y)[atom.x + c * atom.w + x];
        }
      }
      total += shape.weights[r * shape.cols + c] * cell;
    }
  }
  return total;
}

TEST(CompactRectData, EveryPatternEqualsItsWeightedCellSums) {
  const Window window(RandomImage(30, 26, 7));
  for (uint8_t type = 0; type < vlf_CompactRectData::kTypes; ++type) {
    for (const auto& [x, y, w, h] :
         {std::array<uint8_t, 4>{0, 0, 1, 1}, {3, 2, 4, 3}, {5, 1, 2, 6}}) {
      vlf_CompactRectData atom;
      atom.type = type;
      atom.x = x, atom.y = y, atom.w = w, atom.h = h;
      atom.argWeight = 3;
      if (!atom.inside(30, 26)) continue;
      EXPECT_EQ(atom.response(window.patch), 3 * BruteForce(window.image, atom))
          << "type " << int{type} << " at " << int{x} << "," << int{y};
    }
  }
}

TEST(CompactRectData, VotesClampTheirBinAndVanishAtShift32) {
  vlf_CompactRectData atom;
  for (int8_t i = 0; i < 16; ++i) atom.actArr[i] = static_cast<int8_t>(i + 1);
  atom.actShift = 2;
  EXPECT_EQ(atom.vote(-(1 << 26)), 1 << 2);
  EXPECT_EQ(atom.vote(5 << 24), 6 << 2);
  EXPECT_EQ(atom.vote(40 << 24), 16 << 2);
  atom.actShift = 32;
  EXPECT_EQ(atom.vote(5 << 24), 0);
}

// A feature with one atom of every pattern in a 20 x 14 window, one stage each, every stage's
// votes spread over the bins so that the activity depends on each atom.
vlf_CompactRectFeature EveryPattern() {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = 20;
  feature.patchHeightE = 14;
  feature.invAreaE = 1.0f / (20 * 14);
  std::mt19937 random(3);
  for (uint8_t type = 0; type < vlf_CompactRectData::kTypes; ++type) {
    vlf_CompactRectData atom;
    atom.type = type;
    atom.w = 2 + type % 3;
    atom.h = 1 + type % 2;
    const vcf_RectShape& shape = vcf_rectShape(type);
    atom.x = static_cast<uint8_t>(random() % (21 - shape.cols * atom.w));
    atom.y = static_cast<uint8_t>(random() % (15 - shape.rows * atom.h));
    atom.argWeight = 1;
    atom.argOffset = 8 << 24;
    atom.actShift = 8;
    for (int8_t& vote : atom.actArr) vote = static_cast<int8_t>(random() % 200 - 100);
    feature.atomsE.push_back(atom);
    feature.stageSizeArrE.append(1);
    feature.rejThrArrE.append(-1e9f);
  }
  feature.resetActiveStages();
  feature.checkIntegrity();
  return feature;
}

TEST(CompactRectFeature, TurnedOrMirroredFeatureAnswersTheTurnedOrMirroredWindow) {
  const vlf_CompactRectFeature original = EveryPattern();
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const eim_ByteImage image = RandomImage(20, 14, seed);
    const Window plain(image);
    const float expected = original.activity(plain.patch);
    ASSERT_NE(expected, 0);
    for (const Operation& operation : kOperations) {
      vlf_CompactRectFeature feature = original;
      operation.apply(feature);
      const Window turned(Transformed(image, operation));
      ASSERT_EQ(feature.patchWidth(), turned.patch.widthE) << operation.name;
      EXPECT_EQ(feature.activity(turned.patch), expected) << operation.name;
    }
  }
}

// A scanner's patch may be larger than the feature: the statistics that normalise the votes cover
// the feature's own window, whatever lies beyond it.
TEST(CompactRectFeature, NormalisesByItsOwnWindowInALargerPatch) {
  const vlf_CompactRectFeature feature = EveryPattern();
  const eim_ByteImage image = RandomImage(20, 14, 4);
  eim_ByteImage larger(26, 18);
  larger.fill(255);
  for (int32_t y = 0; y < 14; ++y) {
    for (int32_t x = 0; x < 20; ++x) larger.data()[y * 26 + x] = image.data()[y * 20 + x];
  }
  const Window own(image);
  const Window wide(larger);
  EXPECT_EQ(feature.activity(wide.patch), feature.activity(own.patch));
}

// A window of more pixels than the 32-bit square sum holds is normalised by the variance of its
// pixels too: a minimal variance just below it passes the window, just above it rejects it.
TEST(CompactRectFeature, NormalisesWindowsBeyondTheSquareSumLimitByTheirVariance) {
  for (const auto& [width, height] : {std::pair(600, 100), {300, 300}, {600, 600}}) {
    const Window window(RandomImage(width, height, 12, 200));
    double sum = 0, squares = 0;
    for (int32_t i = 0; i < width * height; ++i) {
      sum += window.image.data()[i];
      squares += window.image.data()[i] * window.image.data()[i];
    }
    const double pixels = static_cast<double>(width) * height;
    const double variance = squares / pixels - (sum / pixels) * (sum / pixels);
    vlf_CompactRectFeature feature;
    feature.patchWidthE = width;
    feature.patchHeightE = height;
    feature.invAreaE = static_cast<float>(1 / pixels);
    vlf_CompactRectData atom;
    atom.type = 18;
    atom.w = atom.h = 10;
    feature.atomsE.push_back(atom);
    feature.stageSizeArrE.append(1);
    feature.rejThrArrE.append(-1);
    feature.resetActiveStages();
    for (const auto& [factor, status] : {std::pair(0.999, vlf_kPassed), {1.001, vlf_kRejected}}) {
      feature.minVarianceE = static_cast<float>(variance * factor);
      EXPECT_EQ(feature.process(window.patch), status) << width << " x " << height << " " << factor;
    }
  }
}

TEST(CompactRectFeature, FourQuarterTurnsRestoreEveryAtom) {
  const vlf_CompactRectFeature original = EveryPattern();
  vlf_CompactRectFeature feature = original;
  for (int32_t i = 0; i < 4; ++i) feature.roll(90);
  EXPECT_EQ(TextOf(feature), TextOf(original));
  EXPECT_FLOAT_EQ(feature.specs().rollE, 0);
  EXPECT_TOOLKIT_ERROR(feature.roll(45), "angleA must be multiple of 90");
  EXPECT_TOOLKIT_ERROR(feature.mirror(45), "only angle values 0, 90 are allowed");
}

TEST(CompactRectFeature, CascadeFollowsTheOpinionContract) {
  vlf_CompactRectFeature feature = EveryPattern();
  const Window window(RandomImage(20, 14, 5));
  // Very low thresholds accept; the stage counts grow by the active stages.
  vlf_Opinion opinion;
  opinion.stageE = 2;
  opinion.stagesE = 3;
  EXPECT_EQ(feature.process(window.patch, opinion), vlf_kPassed);
  EXPECT_EQ(opinion.stageE, 2u + 19);
  EXPECT_EQ(opinion.stagesE, 3u + 19);
  EXPECT_FLOAT_EQ(opinion.activityE, feature.activity(window.patch));

  // A threshold above the activity after stage 4 stops there.
  feature.activeStages(10);
  vlf_Opinion probe;
  feature.activeStages(4);
  feature.process(window.patch, probe);
  feature.activeStages(10);
  feature.rejThrArrE[3] = probe.activityE + 1;
  vlf_Opinion stopped;
  EXPECT_EQ(feature.process(window.patch, stopped), vlf_kRejected);
  EXPECT_EQ(stopped.stageE, 3u);
  EXPECT_EQ(stopped.stagesE, 10u);
  EXPECT_EQ(stopped.statusE, vlf_kRejected);

  // A flat window is rejected at once when a minimal variance is asked for.
  eim_ByteImage flat(20, 14);
  flat.fill(90);
  const Window uniform(flat);
  feature.minVarianceE = 1;
  vlf_Opinion untouched;
  untouched.activityE = 2;
  EXPECT_EQ(feature.process(uniform.patch, untouched), vlf_kRejected);
  EXPECT_EQ(untouched.activityE, 2);
  EXPECT_EQ(untouched.stagesE, 0u);
}

TEST(CompactRectFeature, StreamsRoundTripAndRefuseAtomsOutsideTheWindow) {
  vlf_CompactRectFeature feature = EveryPattern();
  feature.groundVarianceE = 2.5f;
  for (const auto type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string bytes = Written(feature, type);
    EXPECT_EQ(TextOf(Parse<vlf_CompactRectFeature>(bytes)), TextOf(feature));
  }
  feature.atomsE[4].x = 19;
  EXPECT_TOOLKIT_ERROR(Parse<vlf_CompactRectFeature>(TextOf(feature)), "Integrity test failed");
  feature = EveryPattern();
  feature.activeStagesE = 20;
  EXPECT_TOOLKIT_ERROR(Parse<vlf_CompactRectFeature>(TextOf(feature)),
                       "activeStagesE > stageSizeArrE.size()");
  feature = EveryPattern();
  feature.rejThrArrE.size(3);
  EXPECT_TOOLKIT_ERROR(Parse<vlf_CompactRectFeature>(TextOf(feature)), "do not fit together");
  feature = EveryPattern();
  feature.activeStages(100);
  EXPECT_EQ(feature.activeStages(), 19);
}

// The stored text of a one-atom feature, laid out field by field as trained data holds it.
TEST(CompactRectFeature, StoredTextHasItsFieldsInOrder) {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = 8;
  feature.patchHeightE = 10;
  feature.invAreaE = 0.5f;
  feature.groundVarianceE = 2;
  feature.minVarianceE = 1;
  feature.stageSizeArrE.append(1);
  feature.rejThrArrE.append(-3);
  feature.activeStagesE = 1;
  vlf_CompactRectData atom;
  atom.x = 1;
  atom.y = 2;
  atom.w = 3;
  atom.h = 4;
  atom.type = 3;
  atom.argOffset = -7;
  atom.argWeight = 9;
  for (int32_t i = 0; i < 16; ++i) atom.actArr[i] = static_cast<int8_t>(i - 8);
  atom.actShift = 5;
  feature.atomsE.push_back(atom);
  const std::string specs =
      "vlf_Specs 1.01\ntilt =      0\npan =       0\nroll =      0\ntilt dev =  0\n"
      "pan dev =   0\nroll dev =  0\ntrans dev = 0\nscale dev = -1\n"
      "ref distance = vde_RefDistance 1.00\nid1 =  0\nid2 =  0\nvalue = 1\n\n\n";
  const std::string atomText =
      "x = 1 y = 2 w = 3 h = 4 type = 3\narg offset = -7 arg weight = 9\n"
      "act arr = (-8,-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7)\nact shift = 5\n\n";
  const std::string head = "patch width =     8\npatch height =    10\ninv area =        0.5\n";
  const std::string tail =
      "min variance =    1\nstage size arr =  ebs_ShortArr size = 1 ( 1 )\n"
      "rej thr arr =     ebs_FloatArr size = 1 ( -3 )\nfpr arr = ebs_FloatArr size = 0 (  )\n"
      "specs =   " +
      specs + "active stages = 1\n" + atomText;
  EXPECT_EQ(TextOf(feature),
            "vlf_CompactRectFeature 1.01\n" + head + "ground variance = 2\n" + tail);

  // In binary the atom is 28 bytes: the five bytes, arg offset, arg weight, the table, the shift.
  const std::string binary = Written(feature, esm_IO_BINARY);
  std::string atomBytes("\x01\x02\x03\x04\x03\xF9\xFF\xFF\xFF\x09\x00", 11);
  for (int32_t i = 0; i < 16; ++i) atomBytes += static_cast<char>(i - 8);
  atomBytes += '\x05';
  ASSERT_GE(binary.size(), atomBytes.size());
  EXPECT_EQ(binary.substr(binary.size() - atomBytes.size()), atomBytes);

  // Data of version 1.00 has no ground variance.
  const auto old = Parse<vlf_CompactRectFeature>("vlf_CompactRectFeature 1.00\n" + head + tail);
  EXPECT_EQ(old.groundVarianceE, 0);
  EXPECT_EQ(old.minVarianceE, 1);
  ASSERT_EQ(old.atoms(), 1);
  const vlf_CompactRectData& read = old.atomsE[0];
  EXPECT_EQ(std::vector<int32_t>({read.x, read.y, read.w, read.h, read.type, read.argOffset,
                                  read.argWeight, read.actArr[0], read.actArr[15], read.actShift}),
            std::vector<int32_t>({1, 2, 3, 4, 3, -7, 9, -8, 7, 5}));
}

}  // namespace
}  // namespace pictor
