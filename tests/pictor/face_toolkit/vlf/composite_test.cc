// Sequences continue one cascade across features; branches route a window by one feature's
// activity; trees hold the root.
#include "pictor/face_toolkit/vlf/composite.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vlf/rect_feature.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

// A cascade of `stages` stages, each one single-pixel atom at the top left whose vote is `vote`
// whatever the window, with thresholds `threshold`.
vlf_CompactRectFeature Constant(int32_t stages, int8_t vote, float threshold) {
  vlf_CompactRectFeature feature;
  feature.patchWidthE = 4;
  feature.patchHeightE = 4;
  feature.invAreaE = 1.0f / 16;
  for (int32_t i = 0; i < stages; ++i) {
    vlf_CompactRectData atom;
    atom.type = 18;
    atom.w = atom.h = 1;
    for (int8_t& entry : atom.actArr) entry = vote;
    atom.actShift = 16;  // votes are in 2^-16
    feature.atomsE.push_back(atom);
    feature.stageSizeArrE.append(1);
    feature.rejThrArrE.append(threshold);
  }
  feature.resetActiveStages();
  return feature;
}

struct Window {
  Window() : image(4, 4) {
    for (int32_t i = 0; i < 16; ++i) image.data()[i] = static_cast<uint8_t>(i * 13);
    patch.init(image, sum, squares);
  }
  eim_ByteImage image;
  ebs_IntArr sum, squares;
  vlf_Patch patch;
};

TEST(Sequence, ActiveStagesCountAcrossTheFeatures) {
  vlf_Sequence sequence;
  sequence.append(Constant(5, 1, -100));
  sequence.append(Constant(10, 1, -100));
  sequence.activeStages(7);
  EXPECT_EQ(sequence.at(0).activeStages(), 5);
  EXPECT_EQ(sequence.at(1).activeStages(), 2);
  EXPECT_EQ(sequence.activeSizeE, 2);
  EXPECT_EQ(sequence.activeStages(), 7);

  sequence.activeStages(5);
  EXPECT_EQ(sequence.activeSizeE, 1);
  EXPECT_EQ(sequence.activeStages(), 5);
  EXPECT_TOOLKIT_ERROR(sequence.activeStages(0), "stagesA <= 0");
  sequence.activeStages(100);
  EXPECT_EQ(sequence.activeSizeE, 2);
  EXPECT_EQ(sequence.activeStages(), 15);
  EXPECT_EQ(sequence.stages(), 15);
  EXPECT_EQ(sequence.atoms(), 15);

  // Active size -1 counts every feature, a smaller one none, a larger one those there are.
  for (const auto& [size, stages] : {std::pair{-1, 15}, {-2, 0}, {0, 0}, {1, 5}, {3, 15}}) {
    sequence.activeSizeE = size;
    EXPECT_EQ(sequence.activeStages(), stages) << size;
  }
}

TEST(Sequence, ThresholdsOfLaterFeaturesSeeTheRunningSum) {
  const Window window;
  vlf_Sequence sequence;
  sequence.append(Constant(2, 1, -100));  // +1 per stage
  sequence.append(Constant(1, 1, 2.5f));  // passes only on top of the first two
  vlf_Opinion opinion;
  EXPECT_EQ(sequence.process(window.patch, opinion), vlf_kPassed);
  EXPECT_EQ(opinion.activityE, 3);
  EXPECT_EQ(opinion.stageE, 3u);

  vlf_Sequence alone;
  alone.append(Constant(1, 1, 2.5f));
  EXPECT_EQ(alone.process(window.patch), vlf_kRejected);

  const vlf_Sequence empty;
  EXPECT_EQ(empty.process(window.patch), vlf_kRejected);
  vlf_Opinion untouched;
  untouched.activityE = 4;
  EXPECT_EQ(empty.process(window.patch, untouched), vlf_kPassed);
  EXPECT_EQ(untouched.activityE, 4);
  EXPECT_TOOLKIT_ERROR(empty.specs(), "sequence is empty");

  const vlf_Sequence back = Parse<vlf_Sequence>(TextOf(sequence));
  EXPECT_EQ(back.size(), 2);
  EXPECT_EQ(back.process(window.patch), vlf_kPassed);
}

TEST(Branch, RoutesByTheActivityAndLeavesItInTheOpinion) {
  const Window window;
  vlf_Branch branch;
  branch.evalE = ebs_ObjectRef(Constant(2, 1, 0));  // activity 2
  branch.thrE = 2;                                  // reached: pos
  branch.posE = ebs_ObjectRef(Constant(1, 1, 2.5f));
  branch.negE = ebs_ObjectRef(Constant(1, 1, 100));
  vlf_Opinion opinion;
  EXPECT_EQ(branch.process(window.patch, opinion), vlf_kPassed);
  EXPECT_EQ(opinion.activityE, 3);

  branch.thrE = 2.5f;  // not reached: neg, whose threshold rejects
  vlf_Opinion other;
  EXPECT_EQ(branch.process(window.patch, other), vlf_kRejected);

  branch.posE.release();
  branch.negE.release();
  vlf_Opinion leaf;
  EXPECT_EQ(branch.process(window.patch, leaf), vlf_kRejected);
  EXPECT_EQ(leaf.activityE, 2);
  EXPECT_EQ(leaf.confidenceE, 2);
  branch.thrE = 1;
  EXPECT_EQ(branch.process(window.patch), vlf_kPassed);
  EXPECT_EQ(branch.activity(window.patch), 2);
}

TEST(Tree, EvaluatesItsRootAndAcceptsWithoutOne) {
  const Window window;
  vlf_Tree tree;
  EXPECT_EQ(tree.process(window.patch), vlf_kPassed);
  EXPECT_EQ(tree.activity(window.patch), 0);
  EXPECT_EQ(tree.activeStages(), -1);

  vlf_Branch branch;
  branch.evalE = ebs_ObjectRef(Constant(2, 1, 0));
  branch.thrE = 10;
  tree.rootE = ebs_ObjectRef(branch);
  tree.specsE.rollE = 170;
  EXPECT_EQ(tree.process(window.patch), vlf_kRejected);
  EXPECT_EQ(tree.activity(window.patch), 2);
  tree.roll(90);
  EXPECT_EQ(tree.specs().rollE, -100);
  EXPECT_EQ(tree.rootE.as<vlf_Branch>()->evalE.as<vlf_Feature>()->specs().rollE, 90);

  const vlf_Tree back = Parse<vlf_Tree>(test_support::BinaryOf(tree));
  EXPECT_EQ(back.activity(window.patch), 2);
  EXPECT_EQ(back.patchWidth(), 4);
}

TEST(Composites, RefuseStoredPartsThatAreNoFeatures) {
  vlf_Sequence sequence;
  sequence.arrE.append(ebs_ObjectRef(vlf_Specs()));
  EXPECT_TOOLKIT_ERROR(Parse<vlf_Sequence>(test_support::TextOf(sequence)),
                       "element 0 is no vlf_Feature");
  vlf_Branch branch;
  branch.negE = ebs_ObjectRef(vlf_Specs());
  EXPECT_TOOLKIT_ERROR(Parse<vlf_Branch>(test_support::TextOf(branch)), "neg is no vlf_Feature");
  vlf_Tree tree;
  tree.rootE = ebs_ObjectRef(vlf_Specs());
  EXPECT_TOOLKIT_ERROR(Parse<vlf_Tree>(test_support::TextOf(tree)), "root is no vlf_Feature");
}

}  // namespace
}  // namespace pictor
