// The local topology layers: landmarks marked by bright dots are measured and the shape model
// fitted to them; a failed fit leaves the graph where it was; the working feature set with its
// mirrored clones.
#include "pictor/face_toolkit/vlf/local_topology_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch.h"
#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/topology_fit.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_fixtures::Head;
using test_fixtures::Projected;

// Passes `passedE` of its `activeE` stages with confidence 10 when the window's centre pixel is
// bright; elsewhere it is rejected at once.
class DotFeature : public vlf_Feature {
  EBS_CLASS(DotFeature, vlf_Feature);

 public:
  DotFeature() = default;
  DotFeature(int32_t active, int32_t passed) : activeE(active), passedE(passed) {}
  int32_t activeStages() const override { return activeE; }
  const vlf_Specs& specs() const override { return specsE; }
  int32_t patchWidth() const override { return 5; }
  int32_t patchHeight() const override { return 5; }
  float activity(const vlf_Patch& patch) const override { return bright(patch) ? 1.0f : 0.0f; }
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override {
    if (!bright(patch)) return opinion.statusE = vlf_kRejected;
    opinion.stageE += passedE;
    opinion.confidenceE += 10;
    return opinion.statusE = vlf_kPassed;
  }
  void roll(float) override {}
  void mirror(float) override { mirroredE = !mirroredE; }

  vlf_Specs specsE;
  bool mirroredE = false;
  int32_t activeE = 1;
  int32_t passedE = 1;

 private:
  static bool bright(const vlf_Patch& patch) {
    return patch.pixelE[2 * int64_t{patch.imgWidthE} + 2] > 200;
  }
};

EBS_DEFINE_UNLISTED_CLASS(DotFeature);
void DotFeature::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::specsE);
  s.copied(&Self::mirroredE);
  s.copied(&Self::activeE);
  s.copied(&Self::passedE);
}

// Rejects every window and keeps where each one lay (its first pixel and row length).
struct Window {
  const uint8_t* pixel;
  int32_t rowLength;
};
std::vector<Window> gWindows;

class WindowRecorder : public vlf_Feature {
  EBS_CLASS(WindowRecorder, vlf_Feature);

 public:
  WindowRecorder() = default;
  int32_t activeStages() const override { return 1; }
  const vlf_Specs& specs() const override { return specsE; }
  int32_t patchWidth() const override { return 5; }
  int32_t patchHeight() const override { return 5; }
  float activity(const vlf_Patch&) const override { return 0; }
  int32_t process(const vlf_Patch& patch, vlf_Opinion& opinion) const override {
    gWindows.push_back({patch.pixelE, patch.imgWidthE});
    return opinion.statusE = vlf_kRejected;
  }
  void roll(float) override {}
  void mirror(float) override {}

  vlf_Specs specsE;
};

EBS_DEFINE_UNLISTED_CLASS(WindowRecorder);
void WindowRecorder::describe(ebs_Schema<Self>& s) { s.copied(&Self::specsE); }

constexpr float kScale = 1.0f;
const ets_Float2DVec kFaceAt(160, 120);

// The head's landmarks as bright 3 x 3 dots on grey.
eim_ByteImage Dots(const egp_SpatialGraph& face) {
  eim_ByteImage image(320, 240);
  image.fill(90);
  for (int32_t i = 0; i < face.nodeCount(); ++i) {
    const auto x = static_cast<int32_t>(std::lrint(face.node(i).posE.x));
    const auto y = static_cast<int32_t>(std::lrint(face.node(i).posE.y));
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) image.at(x + dx, y + dy) = 250;
    }
  }
  return image;
}

vlf_LocalTopologyLayerDetector Detector(const DotFeature& feature, int32_t scanHeight = 12) {
  vlf_LocalTopologyLayer layer;
  layer.topologyFitE = vtp_TopologyFit();
  layer.refDistanceE = vde_RefDistance(100, 101, 60 * kScale);  // the model's eye distance
  layer.scanHeightE = scanHeight;
  for (int32_t id = 100; id < 108; ++id) layer.featureSetE.set(id, feature);
  vlf_LocalTopologyLayerDetector detector;
  detector.topologyE = Head(1);
  ebs_IntAssoc names;
  detector.idAssocE = names;
  detector.layerArrE.append(layer);
  detector.initFeatures();
  return detector;
}

// A window's position is its centre, x + W / 2: half a pixel right of and below its middle pixel,
// so a dot measures at its pixel + (0.5, 0.5).
constexpr float kWindowCentre = 0.5f;

void ExpectNear(const egp_SpatialGraph& graph, const egp_SpatialGraph& truth, float tolerance,
                float offset = 0) {
  ASSERT_EQ(graph.nodeCount(), truth.nodeCount());
  for (int32_t i = 0; i < truth.nodeCount(); ++i) {
    const egp_SpatialNode* node = graph.findNode(truth.node(i).idE);
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->posE.x, truth.node(i).posE.x + offset, tolerance)
        << "node " << truth.node(i).idE;
    EXPECT_NEAR(node->posE.y, truth.node(i).posE.y + offset, tolerance)
        << "node " << truth.node(i).idE;
  }
}

TEST(LocalTopologyLayerDetector, MovesTheGraphOntoTheMeasuredLandmarks) {
  const egp_SpatialGraph truth = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  const egp_SpatialGraph guess =
      Projected(Head(1), ets_Float3DMat::identity(), kFaceAt + ets_Float2DVec(4, 3));
  egp_SpatialGraph out;
  const float score = Detector(DotFeature()).process(Dots(truth), guess, out);
  EXPECT_GT(score, 8 * 10);  // every landmark seen by at least one window
  // The prior at the guess pulls by about 1 / 91 of the guess's error.
  ExpectNear(out, truth, 0.15f, kWindowCentre);
}

TEST(LocalTopologyLayerDetector, WindowsWeighTheirConfidenceByTheStagesTheyMissed) {
  // Under stage base 0.3 a window weighs 0.3^(missed stages) of its confidence, and one that
  // misses nine or more is ignored. The same windows see the dots in every run, so beside the
  // priors (weight 1 for each of the 8 landmarks) the scores differ only by those factors.
  const egp_SpatialGraph truth = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  const eim_ByteImage image = Dots(truth);
  const auto seen = [&](int32_t active, int32_t passed) {
    egp_SpatialGraph out;
    return Detector(DotFeature(active, passed)).process(image, truth, out) - 8.0f;
  };
  const float full = seen(5, 5);
  ASSERT_GT(full, 10);
  struct Case {
    int32_t active;
    int32_t passed;
    float factor;
  };
  for (const Case& c :
       {Case{5, 3, 0.09f}, Case{12, 4, 0.3f * 0.3f * 0.3f * 0.3f * 0.3f * 0.3f * 0.3f * 0.3f},
        Case{12, 3, 0.0f}, Case{1, 1, 1.0f}}) {
    EXPECT_NEAR(seen(c.active, c.passed), c.factor * full, 1e-3f * full)
        << c.passed << " of " << c.active << " stages";
  }
}

TEST(LocalTopologyLayer, SearchRegionNarrowsAwayFromTheCentreRow) {
  // Scan 12 x 12 around one landmark: half sizes 6, and row y0 + d loses d^2 / 6 columns on each
  // side (integer division), down to the centre column alone at d = +-6.
  vlf_LocalTopologyLayer layer;
  layer.topologyFitE = vtp_TopologyFit();
  layer.refDistanceE = vde_RefDistance(100, 101, 60 * kScale);
  layer.featureSetE.set(100, WindowRecorder());
  layer.initFeatures(false, ebs_IntAssoc());
  const egp_SpatialGraph face = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  egp_SpatialGraph graph = face;
  vtp_Detection detection;
  gWindows.clear();
  layer.process(Dots(face), Head(1), graph, detection);
  ASSERT_FALSE(gWindows.empty());
  // The first window is the top row's only one, at the centre column.
  const Window first = gWindows.front();
  std::vector<int32_t> perRow(13, 0);
  for (const Window& window : gWindows) {
    const double offset = static_cast<double>(window.pixel - first.pixel);
    const auto row = static_cast<int32_t>(std::lround(offset / first.rowLength));
    const auto column = static_cast<int32_t>(offset - static_cast<double>(row) * first.rowLength);
    ASSERT_TRUE(row >= 0 && row < 13) << row;
    EXPECT_LE(std::abs(column), 6) << "row " << row;
    ++perRow[static_cast<size_t>(row)];
  }
  EXPECT_EQ(perRow, (std::vector<int32_t>{1, 5, 9, 11, 13, 13, 13, 13, 13, 11, 9, 5, 1}));
}

TEST(LocalTopologyLayer, MeasurementsAccumulateUnlessReplacedOrReset) {
  const egp_SpatialGraph truth = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  const eim_ByteImage image = Dots(truth);
  const vtp_Topology model = Head(1);
  struct Case {
    bool replace;
    bool reset;
    int32_t perLandmark;  // after two passes
  };
  for (const Case& c : {Case{false, false, 2}, Case{true, false, 1}, Case{false, true, 1}}) {
    vlf_LocalTopologyLayerDetector detector = Detector(DotFeature());
    auto& layer = detector.layerArrE.object<vlf_LocalTopologyLayer>(0);
    layer.replaceDetectionsE = c.replace;
    layer.resetDetectionE = c.reset;
    vtp_Detection detection;
    egp_SpatialGraph graph = truth;
    layer.process(image, model, graph, detection);
    layer.process(image, model, graph, detection);
    for (int32_t slot = 0; slot < detection.slotCount(); ++slot) {
      const int32_t id = detection.idArrE[slot];
      EXPECT_EQ(detection.measurementCount(slot), id >= 100 && id < 108 ? c.perLandmark : 0)
          << "id " << id << ", replace " << c.replace << ", reset " << c.reset;
    }
  }
}

TEST(LocalTopologyLayerDetector, WithoutLayersGivesTheInputWithAUnitFirstRow) {
  vlf_LocalTopologyLayerDetector detector = Detector(DotFeature());
  detector.layerArrE = ebs_ObjectArr();
  egp_SpatialGraph in = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  in.principalMatE = 3.0f * ets_Float3DMat::identity();
  egp_SpatialGraph out;
  EXPECT_EQ(detector.process(eim_ByteImage(8, 8), in, out), 0);
  ExpectNear(out, in, 0);
  EXPECT_NEAR(out.principalMatE.row(0).norm(), 1, 1e-6);
  EXPECT_NEAR(out.principalMatE.m[1][1], 1, 1e-6);
}

// The pose is divided by its first row's length, sqrt(10) here: 3 / sqrt(10) is 0.94868332 in
// float, where scaling by the float reciprocal gives 0.94868326, and 41 / 41 stays 1.
TEST(LocalTopologyLayerDetector, DividesThePoseByItsFirstRowLength) {
  vlf_LocalTopologyLayerDetector detector = Detector(DotFeature());
  detector.layerArrE = ebs_ObjectArr();
  egp_SpatialGraph in = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  in.principalMatE = ets_Float3DMat::identity();
  in.principalMatE.m[0][0] = 1;
  in.principalMatE.m[0][1] = 3;
  in.principalMatE.m[1][0] = -3;
  in.principalMatE.m[2][2] = 41;
  egp_SpatialGraph out;
  detector.process(eim_ByteImage(8, 8), in, out);
  const double length = std::sqrt(10.0);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_EQ(out.principalMatE.m[r][c], static_cast<float>(in.principalMatE.m[r][c] / length))
          << r << c;
    }
  }
  EXPECT_EQ(out.principalMatE.m[0][1], 0.94868332f);
}

TEST(LocalTopologyLayerDetector, AScanHeightOfOneSearchesTheCentreRowOnly) {
  const egp_SpatialGraph truth = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  const egp_SpatialGraph guess =
      Projected(Head(1), ets_Float3DMat::identity(), kFaceAt + ets_Float2DVec(4, 0));
  egp_SpatialGraph out;
  Detector(DotFeature(), 1).process(Dots(truth), guess, out);
  // One row per landmark: y is only as good as that row, within half a pixel.
  ExpectNear(out, truth, 0.75f, kWindowCentre);
}

TEST(LocalTopologyLayerDetector, FailedFitLeavesTheGraphInImageCoordinates) {
  // Features trained for pan 50 are all skipped for a frontal graph: nothing is measured and
  // the fit has nothing to solve.
  DotFeature turned;
  turned.specsE.panE = 50;
  vlf_LocalTopologyLayerDetector detector = Detector(turned);
  detector.layerArrE.object<vlf_LocalTopologyLayer>(0).maxPanDevE = 10;
  detector.layerArrE.object<vlf_LocalTopologyLayer>(0).inputActivityE = 0;
  detector.initFeatures();
  const egp_SpatialGraph guess =
      Projected(Head(1), ets_Float3DMat::identity(), kFaceAt + ets_Float2DVec(4, 3));
  egp_SpatialGraph out;
  EXPECT_EQ(detector.process(Dots(guess), guess, out), 0);
  ExpectNear(out, guess, 1e-4f);
}

TEST(LocalTopologyLayer, MirrorsTurnedFeaturesOntoTheirPartnerLandmark) {
  ebs_IntAssoc names;
  names.add("LeftEye", 100);
  names.add("RightEye", 101);
  names.add("Nose", 102);
  DotFeature frontal;
  DotFeature turned;
  turned.specsE.panE = 15;
  vlf_LocalTopologyLayer layer;
  layer.featureSetE.set(100, turned);
  layer.featureSetE.set(102, turned);
  layer.featureSetE.set(103, frontal);
  layer.initFeatures(true, names);
  const ebs_ObjectISet& working = layer.workingFeatures();
  const auto mirrored = [&](int64_t id) {
    std::vector<bool> flags;
    const auto& features = working.object<ebs_ObjectArr>(working.position(id));
    for (int32_t i = 0; i < features.size(); ++i) {
      flags.push_back(features.object<DotFeature>(i).mirroredE);
    }
    return flags;
  };
  EXPECT_EQ(mirrored(100), (std::vector<bool>{false}));
  EXPECT_EQ(mirrored(101), (std::vector<bool>{true}));         // the left eye's, mirrored
  EXPECT_EQ(mirrored(102), (std::vector<bool>{false, true}));  // no partner: its own id
  EXPECT_EQ(mirrored(103), (std::vector<bool>{false}));        // frontal: not duplicated

  // An element that is no feature is named first in the error.
  vlf_LocalTopologyLayer foreign;
  foreign.featureSetE.set(100, egp_SpatialGraph());
  EXPECT_TOOLKIT_ERROR(foreign.initFeatures(true, names),
                       "egp_SpatialGraph:\nunhandled feature (void vlf_LocalTopologyLayer::");
  // The feature set's objects are shared, not copied.
  EXPECT_EQ(working.object<ebs_ObjectArr>(working.position(100)).objectPtrAt(0).get(),
            layer.featureSetE.objectPtrAt(layer.featureSetE.position(100)).get());

  vlf_LocalTopologyLayer copy;
  copy = layer;
  EXPECT_EQ(copy.workingFeatures().size(), 0);
  vtp_Detection detection;
  egp_SpatialGraph graph;
  EXPECT_TOOLKIT_ERROR(copy.process(eim_ByteImage(4, 4), Head(1), graph, detection),
                       "no working features available");
  // Stage weights need a base between 0 and 1.
  for (const float base : {1.0f, 2.0f, 0.0f}) {
    layer.stageBaseE = base;
    EXPECT_TOOLKIT_ERROR(layer.process(eim_ByteImage(4, 4), Head(1), graph, detection),
                         "must lie between 0 and 1")
        << base;
  }
}

TEST(LocalTopologyLayerDetector, NeedsARegistryAndATopology) {
  vlf_LocalTopologyLayerDetector detector;
  EXPECT_TOOLKIT_ERROR(detector.initFeatures(), "missing or incorrect idAssocE");
  egp_SpatialGraph out;
  EXPECT_TOOLKIT_ERROR(detector.process(eim_ByteImage(4, 4), egp_SpatialGraph(), out),
                       "missing or incorrect topologyE");

  // Weights b^k need 0 < b < 1.
  const egp_SpatialGraph face = Projected(Head(1), ets_Float3DMat::identity(), kFaceAt);
  for (const float base : {0.0f, 1.0f, -0.5f, std::nanf("")}) {
    vlf_LocalTopologyLayerDetector staged = Detector(DotFeature());
    staged.layerArrE.object<vlf_LocalTopologyLayer>(0).stageBaseE = base;
    EXPECT_TOOLKIT_ERROR(staged.process(Dots(face), face, out), "stage base") << base;
  }
}

}  // namespace
}  // namespace pictor
