#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pictor/face_toolkit/vcf/channel_arr.h"
#include "pictor/face_toolkit/vcf/quad_feature.h"
#include "pictor/face_toolkit/vcf/rect_feature.h"
#include "pictor/face_toolkit/vcf/sequence.h"
#include "pictor/face_toolkit/vcf/wave_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A window over a w x h image whose pixels have the same value in all three channels.
struct Window {
  template <class Value>
  Window(int32_t w, int32_t h, Value value) {
    vcf_Image3C image;
    image.widthE = w;
    image.heightE = h;
    image.dataE.size(w * h * 3);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) std::fill_n(image.pixel(x, y), 3, uint8_t(value(x, y)));
    }
    image.integrate(integrals);
    patch.place(integrals, w, h, w, h, 0, 0);
  }
  vcf_Integrals integrals;
  vcf_Patch patch;
};

// A feature of one atom per stage, every stage rejecting below `threshold`.
template <class Feature, class Atom>
Feature Cascade(const Atom& atom, int32_t stages, float threshold) {
  Feature feature;
  feature.patchWidthE = feature.patchHeightE = 12;
  for (int32_t i = 0; i < stages; ++i) {
    feature.stageSizeArrE.append(1);
    feature.rejThrArrE.append(threshold * (i + 1));
    feature.atomsE.push_back(atom);
  }
  feature.activeStagesE = stages;
  return feature;
}

vcf_RectData ConstantRect(int8_t activation) {
  vcf_RectData atom;
  atom.type = 18 * 4;  // a box
  atom.w = atom.h = 1;
  std::fill(std::begin(atom.actArr), std::end(atom.actArr), activation);
  atom.actShift = 16;  // one activation unit per table unit
  return atom;
}

TEST(Specs, OverlapsTurnsAndMirrorsRollIntervals) {
  vcf_Specs specs;
  specs.rollE = 170;
  specs.rollDevE = 20;
  EXPECT_FLOAT_EQ(specs.rollOverlap(170, 1), 1);
  EXPECT_FLOAT_EQ(specs.rollOverlap(-180, 10), -320);  // not wrapped across 180
  specs.rollE = 135;
  specs.addRoll(90);
  EXPECT_FLOAT_EQ(specs.rollE, -135);
  specs.addRoll(-90);
  EXPECT_FLOAT_EQ(specs.rollE, 135);
  specs.panE = 30;
  specs.mirrorHorizontally();
  EXPECT_FLOAT_EQ(specs.rollE, 45);
  EXPECT_FLOAT_EQ(specs.panE, -30);
  EXPECT_TRUE(specs.covers(0, -30.05f, 45, 0.1f));
  EXPECT_FALSE(specs.covers(0, -30.2f, 45, 0.1f));

  // Angles wrap into [-180, 180], however large; an infinite one stays (a roll range set to one
  // must not hang the detector).
  EXPECT_EQ(vcf_wrapDegrees(540), 180);
  EXPECT_EQ(vcf_wrapDegrees(-540), -180);
  EXPECT_EQ(vcf_wrapDegrees(3610), 10);
  const float huge = vcf_wrapDegrees(1e30f);
  EXPECT_TRUE(huge >= -180 && huge <= 180);
  EXPECT_EQ(vcf_wrapDegrees(INFINITY), INFINITY);
  EXPECT_EQ(specs.rollOverlap(-INFINITY, INFINITY), 40);  // the whole interval
}

TEST(Specs, ReadsColourFormatsByNameAndWritesNumbers) {
  const auto specs = Parse<vcf_Specs>(
      "vcf_Specs 1.00\ntilt = 1\npan = 2\nroll = 3\ntilt dev = 0\npan dev = 0\nroll dev = 0\n"
      "trans dev = 1.5\nscale dev = 0\ncolor format = vcf_YUV0\n");
  EXPECT_EQ(specs.colorFormatE, vcf_YUV0);
  EXPECT_NE(TextOf(specs).find("color format = 1\n"), std::string::npos);
  vcf_RectFeature feature;
  feature.specsE = specs;
  EXPECT_EQ(feature.step(), 3);
}

TEST(AngleMap, MapsThroughItsAnchorsAndKeepsTheSign) {
  const auto map =
      Parse<vcf_AngleMap>("vcf_AngleMap 1.00\nanchor list: 30 -> 20 60 -> 55 end_of_list\n");
  ASSERT_EQ(map.srcArrE.size(), 2);
  const struct {
    float angle, mapped;
  } cases[] = {{45, 37.5f}, {-15, -10}, {75, 72.5f}, {100, 101.6667f}, {0, 0}};
  for (const auto& c : cases) EXPECT_NEAR(map.map(c.angle), c.mapped, 1e-3) << c.angle;
  EXPECT_EQ(Parse<vcf_AngleMap>(BinaryOf(map)).dstArrE[1], 55);
  EXPECT_EQ(vcf_AngleMap().map(33), 33);
}

TEST(QuadData, MeasuresSignedContrastOverSigma) {
  vcf_QuadData atom;
  atom.w = atom.h = 1;
  atom.sig = 0xFFFF;
  atom.updateCoefficients();
  const int8_t corners[25] = {1, 0, 0, 0, -1, 0, 0, 0,  0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0,  0, 0, -1, 0, 0, 0, 1};
  EXPECT_TRUE(std::equal(std::begin(corners), std::end(corners), atom.coefficients));
  EXPECT_EQ(atom.response(Window(4, 4, [](int, int) { return 77; }).patch, 0), 0);

  // Left half +1, right half -1, over a left-right step of 0 and 100: S / sqrt(D) of the step.
  atom.sig = 0;
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t col = 0; col < 2; ++col) vcf_QuadData::setSig(&atom.sig, row, col, true);
  }
  atom.updateCoefficients();
  const Window step(4, 4, [](int x, int) { return x < 2 ? 100 : 0; });
  // N = 800, D = 16 * 80000 - 800^2 = 640000.
  EXPECT_FLOAT_EQ(atom.response(step.patch, 0), 1);
  EXPECT_TOOLKIT_ERROR(vcf_QuadData::getSig(&atom.sig, 4, 0), "row or column out of range");
}

TEST(QuadData, CountsTheThresholdsAtOrBelowTheArgument) {
  vcf_QuadData atom;
  for (int32_t i = 0; i < 15; ++i) atom.thrArr[i] = uint8_t(10 * (i + 1));
  for (int32_t i = 0; i < 16; ++i) atom.actArr[i] = int8_t(i);
  atom.actShift = 16;
  atom.argWeight = 1;
  const struct {
    float response;
    float activation;
  } cases[] = {{-5, 0}, {9, 0}, {10, 1}, {75, 7}, {80, 8}, {150, 15}, {1000, 15}};
  for (const auto& c : cases) EXPECT_EQ(atom.activation(c.response), c.activation) << c.response;
}

TEST(RectData, SumsBoxesAndClampsBins) {
  vcf_RectData box = ConstantRect(0);
  box.w = 3;
  box.h = 2;
  box.argWeight = 1;
  const Window ramp(6, 6, [](int x, int y) { return x + 10 * y; });
  EXPECT_EQ(box.response(ramp.patch), 0 + 1 + 2 + 10 + 11 + 12);
  vcf_RectData surround = box;
  surround.type = 6 * 4;
  surround.w = surround.h = 1;
  EXPECT_EQ(surround.response(Window(6, 6, [](int, int) { return 50; }).patch), 0);

  for (int32_t i = 0; i < 16; ++i) box.actArr[i] = int8_t(i);
  box.actShift = 0;
  box.argOffset = 0;
  EXPECT_EQ(box.activation(-1), 0);
  EXPECT_EQ(box.activation(3 << 24), 3);
  EXPECT_EQ(box.activation(INT32_MAX), 15);
  box.actShift = 40;  // shifts of 32 or more give 0
  EXPECT_EQ(box.activation(3 << 24), 0);

  vcf_RectData twice = box;
  twice.negate();
  twice.negate();
  EXPECT_EQ(twice.argOffset, box.argOffset);
  EXPECT_TRUE(std::equal(std::begin(box.actArr), std::end(box.actArr), twice.actArr));
}

TEST(RectFeature, RejectsFlatWindowsWithoutTouchingTheOpinion) {
  auto feature = Cascade<vcf_RectFeature>(ConstantRect(2), 3, 1);
  feature.invAreaE = 1.0f / 144;
  feature.minVarianceE = 1;
  const Window flat(12, 12, [](int, int) { return 9; });
  vcf_Opinion opinion;
  opinion.activityE = 5;
  EXPECT_EQ(feature.evaluate(flat.patch, opinion), vcf_kRejected);
  EXPECT_EQ(opinion.activityE, 5);
  EXPECT_EQ(opinion.stagesE, 0u);
  // With the caller's deviation there is no variance test: 2 per stage passes 1, 2 and 3.
  EXPECT_EQ(feature.evaluate(flat.patch, 1.0f), vcf_kPassed);
}

TEST(Cascade, CountsPassedStagesAndSumsTheMargins) {
  // Activity 2, 4, 6 against thresholds 3, 6, 9: the first stage rejects.
  auto feature = Cascade<vcf_RectFeature>(ConstantRect(2), 3, 3);
  const Window window(12, 12, [](int x, int y) { return (x * 7 + y * 3) % 50; });
  vcf_Opinion opinion;
  EXPECT_EQ(feature.evaluate(window.patch, 1.0f, opinion), vcf_kRejected);
  EXPECT_EQ(opinion.stageE, 0u);
  EXPECT_EQ(opinion.stagesE, 3u);

  feature = Cascade<vcf_RectFeature>(ConstantRect(3), 3, 2);
  opinion = vcf_Opinion();
  EXPECT_EQ(feature.evaluate(window.patch, 1.0f, opinion), vcf_kPassed);
  EXPECT_EQ(opinion.stageE, 3u);
  EXPECT_FLOAT_EQ(opinion.activityE, 9);
  EXPECT_FLOAT_EQ(opinion.confidenceE, (3 - 2) + (6 - 4) + (9 - 6));

  // Fewer active stages make it more permissive; none left passes everything.
  feature = Cascade<vcf_RectFeature>(ConstantRect(2), 3, 3);
  feature.activeStages(0);
  EXPECT_EQ(feature.evaluate(window.patch, 1.0f), vcf_kPassed);
  feature.activeStages(7);
  EXPECT_EQ(feature.activeStages(), 3);

  // Activity sums the active stages without thresholds; a negative count leaves no quad stage
  // but, for rect features, means all of them.
  auto rect = Cascade<vcf_RectFeature>(ConstantRect(3), 3, 100);
  rect.invAreaE = 1.0f / 144;
  rect.activeStages(-1);
  EXPECT_FLOAT_EQ(rect.activity(window.patch), 9);
  vcf_QuadData quad;
  quad.w = quad.h = 1;
  std::fill(std::begin(quad.actArr), std::end(quad.actArr), int8_t(1));
  quad.actShift = 16;
  auto quads = Cascade<vcf_QuadFeature>(quad, 5, 100);
  quads.activeStages(2);
  EXPECT_FLOAT_EQ(quads.activity(window.patch), 2);
  quads.activeStages(-1);
  EXPECT_FLOAT_EQ(quads.activity(window.patch), 0);
}

// Quad activations are added to the running activity one by one, not summed per stage first: a
// stage of 128 activations of 2^-16 each is lost beside a running 32512 (half its float step is
// 2^-10), where their stage sum 2^-9 would not be.
TEST(Cascade, AddsEachQuadActivationToTheRunningActivity) {
  vcf_QuadData big;
  big.actArr[15] = 127;  // every threshold is 0, so the argument 0 falls in the last bin
  big.actShift = 24;     // 127 * 2^24 / 65536 = 32512
  vcf_QuadData small;
  small.actArr[15] = 1;  // 2^-16
  vcf_QuadFeature feature;
  feature.patchWidthE = feature.patchHeightE = 12;
  feature.stageSizeArrE.append(1);
  feature.stageSizeArrE.append(128);
  feature.rejThrArrE.append(0);
  feature.rejThrArrE.append(0);
  feature.atomsE.push_back(big);
  feature.atomsE.insert(feature.atomsE.end(), 128, small);
  feature.activeStagesE = 2;
  const Window window(12, 12, [](int, int) { return 40; });
  EXPECT_EQ(feature.activity(window.patch), 32512.0f);

  vcf_Opinion opinion;
  opinion.activityE = 0.5f;  // the opinion's activity is where the running sum starts
  EXPECT_EQ(feature.evaluate(window.patch, opinion), vcf_kPassed);
  EXPECT_EQ(opinion.activityE, 32512.5f);
  EXPECT_EQ(opinion.confidenceE, 32512.5f + 32512.5f);
}

TEST(Cascade, ANegativeCountOfActiveStagesRunsNoneAndIsAddedToTheStagesAsItIs) {
  // Clipping more stages than a cascade has leaves a negative count; the opinion's stages take it
  // as it is, so 5 stages of earlier features become 3.
  const Window window(12, 12, [](int x, int y) { return (x * 7 + y * 3) % 50; });
  vcf_QuadData quad;
  quad.w = quad.h = 1;
  vcf_WaveData wave;
  wave.w = wave.h = 1;
  auto rects = Cascade<vcf_RectFeature>(ConstantRect(-5), 3, 1);
  auto quads = Cascade<vcf_QuadFeature>(quad, 3, 1);
  auto waves = Cascade<vcf_WaveFeature>(wave, 3, 1);
  waves.colsE = 3;
  waves.accThrArrE = ebs_FloatArr{100, 100, 100};
  const std::pair<const char*, std::function<int32_t(vcf_Opinion&)>> cases[] = {
      {"rect", [&](vcf_Opinion& o) { return rects.evaluate(window.patch, 1.0f, o); }},
      {"quad", [&](vcf_Opinion& o) { return quads.evaluate(window.patch, o); }},
      {"wave", [&](vcf_Opinion& o) { return waves.evaluate(window.patch, o); }},
  };
  for (vcf_Feature* feature : std::initializer_list<vcf_Feature*>{&rects, &quads, &waves}) {
    feature->activeStages(-2);
  }
  for (const auto& [name, evaluate] : cases) {
    vcf_Opinion opinion;
    opinion.stagesE = 5;
    opinion.activityE = 1;
    EXPECT_EQ(evaluate(opinion), vcf_kPassed) << name;
    EXPECT_EQ(opinion.stagesE, 3u) << name;
    EXPECT_EQ(opinion.stageE, 0u) << name;
    EXPECT_EQ(opinion.activityE, 1) << name;
  }
}

TEST(Sequence, RunsItsMembersAsOneCascade) {
  vcf_Sequence sequence;
  EXPECT_EQ(sequence.step(), 1);
  EXPECT_TOOLKIT_ERROR(sequence.specs(), "sequence is empty");
  sequence.append(Cascade<vcf_RectFeature>(ConstantRect(2), 3, 1));
  vcf_QuadData quad;
  quad.w = quad.h = 1;
  std::fill(std::begin(quad.actArr), std::end(quad.actArr), int8_t(1));
  quad.actShift = 16;
  sequence.append(Cascade<vcf_QuadFeature>(quad, 5, 0));
  sequence.resetActiveStages();
  EXPECT_EQ(sequence.stages(), 8);

  sequence.activeStages(4);
  EXPECT_EQ(sequence.activeSizeE, 2);
  EXPECT_EQ(sequence.activeStages(), 4);
  sequence.activeStages(3);
  EXPECT_EQ(sequence.activeSizeE, 1);
  EXPECT_TOOLKIT_ERROR(sequence.activeStages(0), "stagesA <= 0");

  // The rect member passes its three stages (activity 6); the quad member continues from there.
  const Window window(12, 12, [](int x, int y) { return (x * 5 + y) % 40; });
  sequence.resetActiveStages();
  vcf_Opinion opinion;
  EXPECT_EQ(sequence.evaluate(window.patch, 1.0f, opinion), vcf_kPassed);
  EXPECT_EQ(opinion.stageE, 8u);
  EXPECT_FLOAT_EQ(opinion.activityE, 6 + 5);
  // An active size of -1 stands for every member, in the stage count as in evaluation.
  sequence.activeSizeE = -1;
  EXPECT_EQ(sequence.activeStages(), 8);
  opinion = vcf_Opinion();
  EXPECT_EQ(sequence.evaluate(window.patch, 1.0f, opinion), vcf_kPassed);
  EXPECT_EQ(opinion.stageE, 8u);
  // Any other active size below 1 counts and runs no member: the opinion is left as it was.
  sequence.activeSizeE = -2;
  EXPECT_EQ(sequence.activeStages(), 0);
  opinion = vcf_Opinion();
  opinion.statusE = 7;
  EXPECT_EQ(sequence.evaluate(window.patch, 1.0f, opinion), 7);
  EXPECT_EQ(opinion.stagesE, 0u);
  EXPECT_EQ(sequence.evaluate(window.patch), vcf_kRejected);

  // A rejecting first member ends the chain.
  vcf_Sequence rejecting;
  rejecting.append(Cascade<vcf_RectFeature>(ConstantRect(-1), 1, 0));
  rejecting.append(Cascade<vcf_QuadFeature>(quad, 5, 0));
  rejecting.resetActiveStages();
  opinion = vcf_Opinion();
  EXPECT_EQ(rejecting.evaluate(window.patch, 1.0f, opinion), vcf_kRejected);
  EXPECT_EQ(opinion.stagesE, 1u);
}

TEST(WaveFeature, AcceptsEarlyAboveItsAcceptanceThreshold) {
  vcf_WaveData atom;
  atom.w = atom.h = 1;
  std::fill(std::begin(atom.actArr), std::end(atom.actArr), int8_t(2));
  atom.actShift = 16;
  auto wave = Cascade<vcf_WaveFeature>(atom, 3, -10);
  wave.colsE = 3;
  wave.accThrArrE = ebs_FloatArr{100, 3, 100};
  const Window window(12, 12, [](int x, int) { return x * 9; });
  vcf_Opinion opinion;
  EXPECT_EQ(wave.evaluate(window.patch, opinion), vcf_kAccepted);
  EXPECT_EQ(opinion.stageE, 1u);  // the accepting stage does not count
  EXPECT_EQ(opinion.stagesE, 3u);

  vcf_Sequence sequence;
  sequence.append(wave);
  sequence.append(Cascade<vcf_RectFeature>(ConstantRect(-100), 1, 0));
  sequence.resetActiveStages();
  EXPECT_EQ(sequence.evaluate(window.patch, 1.0f), vcf_kAccepted);
}

TEST(WaveData, MeasuresTheEnergyOfOneFrequency) {
  vcf_WaveData atom;
  atom.w = atom.h = 2;
  const Window ramp(12, 12, [](int x, int) { return 10 * x; });
  // No frequency: the mean-free cells sum to 0.
  EXPECT_NEAR(atom.response(ramp.patch, 3, 0), 0, 1e-6);
  // A quarter turn per column: -1, 0, 1 across a left-right ramp.
  atom.kx = 64;
  EXPECT_GT(atom.response(ramp.patch, 3, 0), 0.1f);
  // Even sides are symmetric about 0: the mirror image of the ramp has the same energy.
  atom.kx = 32;
  const Window mirrored(12, 12, [](int x, int) { return 10 * (7 - x); });
  EXPECT_NEAR(atom.response(ramp.patch, 4, 0), atom.response(mirrored.patch, 4, 0), 1e-5);
}

TEST(ChannelArr, TakesTheTurnsAndMirrorsThatCoverTheRollRange) {
  vcf_RectFeature frontal = Cascade<vcf_RectFeature>(ConstantRect(1), 1, 0);
  frontal.specsE.rollDevE = 20;
  vcf_ChannelArr channels;
  channels.append(frontal);
  channels.init(-45, 90, 12, 12);
  EXPECT_EQ(channels.activeCount(), 1);
  channels.init(-180, 360, 12, 12);
  ASSERT_EQ(channels.activeCount(), 4);
  EXPECT_EQ(channels.active(2).specs().rollE, 180);
  channels.init(10, 0, 12, 12);  // a range of 0 counts as 1 degree
  EXPECT_EQ(channels.activeCount(), 1);

  vcf_RectFeature profile = frontal;
  profile.specsE.panE = 30;
  vcf_ChannelArr profiles;
  profiles.append(profile);
  profiles.init(-45, 90, 12, 12);
  ASSERT_EQ(profiles.activeCount(), 2);
  EXPECT_EQ(profiles.active(1).specs().panE, -30);

  vcf_RectFeature other = frontal;
  other.patchWidthE = 10;
  channels.append(other);
  EXPECT_TOOLKIT_ERROR(channels.init(-45, 90, 12, 12), "inconsistent feature patch size");
  EXPECT_EQ(channels.activeCount(), 0);
}

TEST(ChannelArr, ScreensSelectsCompatibleFeaturesAndEvaluatesThem) {
  struct Records : vcf_Recorder {
    void record(const vcf_Patch&, const vcf_Opinion& opinion, const vcf_Specs& specs,
                int32_t index) override {
      indices.push_back(index);
      tilts.push_back(specs.tiltE);
      statuses.push_back(opinion.statusE);
    }
    std::vector<int32_t> indices, statuses;
    std::vector<float> tilts;
  };
  vcf_RectFeature accepting = Cascade<vcf_RectFeature>(ConstantRect(1), 1, 0);
  accepting.specsE.rollDevE = 20;
  vcf_RectFeature rejecting = Cascade<vcf_RectFeature>(ConstantRect(-1), 1, 0);
  rejecting.specsE = accepting.specsE;
  rejecting.specsE.panE = 40;  // mirrored too: active features 1 and 2
  vcf_ChannelArr pre;
  pre.append(accepting);
  pre.append(rejecting);
  pre.init(-45, 90, 12, 12);
  ASSERT_EQ(pre.activeCount(), 3);

  // The main features of the pre feature's pose, and one 30 degrees of tilt off it.
  vcf_RectFeature frontal = Cascade<vcf_RectFeature>(ConstantRect(2), 3, 1);
  frontal.specsE = accepting.specsE;
  vcf_RectFeature tilted = frontal;
  tilted.specsE.tiltE = 30;
  vcf_ChannelArr main;
  main.append(tilted);
  main.append(frontal);
  main.init(-45, 90, 12, 12);

  const Window flat(12, 12, [](int, int) { return 50; });
  const Window ramp(12, 12, [](int x, int y) { return 10 * x + y; });
  EXPECT_EQ(pre.screen(flat.patch, 0), 0);
  EXPECT_EQ(pre.screen(ramp.patch, 0), 1);
  EXPECT_EQ(pre.screen(ramp.patch, 1e6f), 0);  // not above the minimal variance

  main.selectCompatible(pre);
  Records selected;
  main.evaluateSelected(ramp.patch, selected);
  EXPECT_EQ(selected.indices, std::vector<int32_t>{1});
  EXPECT_EQ(selected.tilts, std::vector<float>{0});
  EXPECT_EQ(selected.statuses, std::vector<int32_t>{vcf_kPassed});
  Records all;
  main.evaluateAll(ramp.patch, all);
  EXPECT_EQ(all.indices, (std::vector<int32_t>{0, 1}));

  // Stage reduction drops the last stages, without a lower bound.
  main.reduceStages(2);
  EXPECT_EQ(main.active(0).activeStages(), 1);
  main.reduceStages(5);
  EXPECT_EQ(main.active(1).activeStages(), -2);
}

TEST(ChannelArr, RefusesElementsThatAreNoFeatures) {
  EXPECT_TOOLKIT_ERROR(
      Parse<vcf_ChannelArr>("vcf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n"
                            "ebs_ObjectRef to vcf_Specs 1.00\ntilt = 0 pan = 0 roll = 0 "
                            "tilt dev = 0 pan dev = 0 roll dev = 0 trans dev = 0 scale dev = 0 "
                            "color format = 1\nend_of_list\n"),
      "invalid feature (vcf_Specs); must inherit vcf_Feature");
}

// An opinion clears to all zeros; features compare by their kind alone, so any two are equal.
TEST(FeatureIdentity, OpinionsClearAndAnyTwoFeaturesAreEqual) {
  vcf_Opinion opinion;
  opinion.activityE = 1.5f;
  opinion.stageE = 2;
  opinion.stagesE = 3;
  opinion.statusE = vcf_kRejected;
  opinion.confidenceE = 0.5f;
  opinion.clear();
  EXPECT_EQ(TextOf(opinion), TextOf(vcf_Opinion()));

  vcf_RectFeature rect;
  rect.specsE.panE = 30;
  EXPECT_TRUE(rect == vcf_WaveFeature());
  EXPECT_TRUE(vcf_QuadFeature() == rect);
  EXPECT_FALSE(rect == opinion);
}

// A quad cascade without stages reads with no atoms, and sums its empty stage sizes as it does
// any others, which reports the empty array; the other cascades read theirs silently.
TEST(QuadFeature, ReadingNoStagesReportsTheEmptySum) {
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const WarningRecorder recorder;
    EXPECT_EQ(Parse<vcf_QuadFeature>(Written(vcf_QuadFeature(), type)).atoms(), 0);
    EXPECT_EQ(Parse<vcf_WaveFeature>(Written(vcf_WaveFeature(), type)).atoms(), 0);
    EXPECT_EQ(recorder.warnings(),
              std::vector<std::string>{"int32 ebs_ShortArr::sum() const: array is empty"});
  }
}

// Random pixels of a w x h image, row by row.
std::vector<uint8_t> RandomPixels(int32_t w, int32_t h, unsigned seed) {
  std::mt19937 engine(seed);
  std::vector<uint8_t> pixels(size_t(w) * h);
  for (uint8_t& pixel : pixels) pixel = uint8_t(engine() % 256);
  return pixels;
}

double Variance(const std::vector<uint8_t>& pixels) {
  double sum = 0, squares = 0;
  for (const uint8_t pixel : pixels) {
    sum += pixel;
    squares += static_cast<double>(pixel) * pixel;
  }
  const double n = static_cast<double>(pixels.size());
  return squares / n - (sum / n) * (sum / n);
}

vcf_QuadData QuadAt(uint8_t x, uint8_t y, uint8_t side) {
  vcf_QuadData atom;
  atom.x = x;
  atom.y = y;
  atom.w = atom.h = side;
  atom.sig = 0x0F0F;
  atom.updateCoefficients();
  return atom;
}

// Windows wider than the bytes of the atoms' corners are read and scanned as any other; only a
// box whose square sum could pass 32 bits is refused: the whole window of a rect feature, which
// it normalises by, and the grid of a quad or wave atom.
TEST(Cascade, ReadsWindowsBeyondAByteUpToTheSquareSumLimit) {
  struct Case {
    int32_t width, height;
    uint8_t quadSide;  // cell side of the quad atom at (1, 1)
    const char* rectError;
    const char* quadError;
  };
  for (const Case c : {Case{600, 100, 16, nullptr, nullptr}, Case{257, 257, 64, nullptr, nullptr},
                       Case{258, 257, 64, "patch size out of range", nullptr},
                       Case{600, 600, 65, "patch size out of range",
                            "grid of 260 x 260 pixels too large for its square sum"},
                       Case{-1, 24, 1, "patch size out of range", "patch size out of range"}}) {
    for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      auto rect = Cascade<vcf_RectFeature>(ConstantRect(2), 1, 0);
      rect.patchWidthE = c.width;
      rect.patchHeightE = c.height;
      auto quad = Cascade<vcf_QuadFeature>(QuadAt(1, 1, c.quadSide), 1, 0);
      quad.patchWidthE = c.width;
      quad.patchHeightE = c.height;
      const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
      if (c.rectError) {
        EXPECT_TOOLKIT_ERROR(Parse<vcf_RectFeature>(Written(rect, type)), c.rectError) << where;
      } else {
        EXPECT_EQ(Parse<vcf_RectFeature>(Written(rect, type)).patchWidth(), c.width) << where;
      }
      if (c.quadError) {
        EXPECT_TOOLKIT_ERROR(Parse<vcf_QuadFeature>(Written(quad, type)), c.quadError) << where;
      } else {
        EXPECT_EQ(Parse<vcf_QuadFeature>(Written(quad, type)).patchWidth(), c.width) << where;
      }
    }
  }
  auto wave = Cascade<vcf_WaveFeature>(vcf_WaveData(), 1, 0);
  wave.colsE = 4;
  wave.accThrArrE.append(1e30f);
  wave.atomsE[0].w = wave.atomsE[0].h = 65;
  wave.patchWidthE = wave.patchHeightE = 600;
  EXPECT_TOOLKIT_ERROR(Parse<vcf_WaveFeature>(Written(wave, esm_IO_BINARY)),
                       "too large for its square sum");
  wave.atomsE[0].w = wave.atomsE[0].h = 64;
  EXPECT_EQ(Parse<vcf_WaveFeature>(Written(wave, esm_IO_BINARY)).patchHeight(), 600);
}

TEST(Cascade, ScansAWindowOf600Pixels) {
  // A rect feature over 600 x 100 random pixels normalises by their variance: a minimal
  // variance just below it passes the window, just above it rejects it.
  const std::vector<uint8_t> wide = RandomPixels(600, 100, 11);
  const Window wideWindow(600, 100, [&](int x, int y) { return wide[y * 600 + x]; });
  auto stored = Cascade<vcf_RectFeature>(ConstantRect(2), 1, -100);
  stored.patchWidthE = 600;
  stored.patchHeightE = 100;
  stored.invAreaE = 1.0f / 60000;
  const double variance = Variance(wide);
  for (const auto& [factor, status] : {std::pair(0.999, vcf_kPassed), {1.001, vcf_kRejected}}) {
    stored.minVarianceE = static_cast<float>(variance * factor);
    const auto rect = Parse<vcf_RectFeature>(Written(stored, esm_IO_BINARY));
    EXPECT_EQ(rect.evaluate(wideWindow.patch), status) << factor;
  }

  // A quad atom at (200, 240) of a 600 x 600 window measures what it measures at (0, 0) of the
  // 40 x 40 window cut there.
  const std::vector<uint8_t> square = RandomPixels(600, 600, 12);
  const Window whole(600, 600, [&](int x, int y) { return square[y * 600 + x]; });
  const Window cut(40, 40, [&](int x, int y) { return square[(y + 240) * 600 + x + 200]; });
  auto quad = Cascade<vcf_QuadFeature>(QuadAt(200, 240, 10), 1, 0);
  quad.patchWidthE = quad.patchHeightE = 600;
  quad = Parse<vcf_QuadFeature>(Written(quad, esm_IO_ASCII));
  const float response = quad.atomsE[0].response(whole.patch, 0);
  EXPECT_NE(response, 0);
  EXPECT_EQ(response, QuadAt(0, 0, 10).response(cut.patch, 0));
}

// A turn or mirror stores each atom's new corner in a byte. Where a corner would lie beyond 255
// the move is refused and no atom moves; the same atoms move in a window whose far edge is near.
TEST(Cascade, RefusesMovesThatWouldTakeAnAtomsCornerBeyondAByte) {
  struct Case {
    const char* move;
    std::function<void(vcf_QuadFeature&)> run;
    int32_t width, height;  // the largest window in which the atom at (10, 20) moves
  };
  const std::vector<Case> cases{
      {"mirror 0", [](vcf_QuadFeature& f) { f.mirror(0); }, 255 + 10 + 8, 600},
      {"mirror 90", [](vcf_QuadFeature& f) { f.mirror(90); }, 600, 255 + 20 + 8},
      {"roll 90", [](vcf_QuadFeature& f) { f.roll(90); }, 600, 255 + 20 + 8},
      {"roll -90", [](vcf_QuadFeature& f) { f.roll(-90); }, 255 + 10 + 8, 600},
      {"roll 180", [](vcf_QuadFeature& f) { f.roll(180); }, 255 + 10 + 8, 255 + 20 + 8},
  };
  for (const Case& c : cases) {
    auto feature = Cascade<vcf_QuadFeature>(QuadAt(10, 20, 2), 1, 0);
    feature.patchWidthE = c.width;
    feature.patchHeightE = c.height;
    vcf_QuadFeature moved = feature;
    c.run(moved);
    EXPECT_EQ(std::max(moved.atomsE[0].x, moved.atomsE[0].y), 255) << c.move;
    for (const auto& [dw, dh] : {std::pair(1, 0), {0, 1}}) {
      if ((dw && c.width == 600) || (dh && c.height == 600)) continue;
      moved = feature;
      moved.patchWidthE += dw;
      moved.patchHeightE += dh;
      EXPECT_TOOLKIT_ERROR(c.run(moved), "an atom would move to a corner beyond 255") << c.move;
      EXPECT_EQ(moved.atomsE[0].x, 10) << c.move;
      EXPECT_EQ(moved.atomsE[0].y, 20) << c.move;
    }
  }

  // Channels that cover every roll take the feature itself, then refuse its turns: none is left.
  auto wide = Cascade<vcf_QuadFeature>(QuadAt(10, 20, 2), 1, 0);
  wide.patchWidthE = wide.patchHeightE = 600;
  wide.specsE.rollDevE = 20;
  vcf_ChannelArr channels;
  channels.append(wide);
  channels.init(-45, 90, 600, 600);
  EXPECT_EQ(channels.activeCount(), 1);
  EXPECT_TOOLKIT_ERROR(channels.init(-180, 360, 600, 600),
                       "an atom would move to a corner beyond 255");
  EXPECT_EQ(channels.activeCount(), 0);
}

}  // namespace
}  // namespace pictor
