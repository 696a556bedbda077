#include "pictor/face_toolkit/vtp/local_topology_detector.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/symmetry.h"
#include "pictor/face_toolkit/vtp/topology.h"
#include "pictor/face_toolkit/vtp/topology_fit.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_LocalTopologyDetector);

void vtp_LocalTopologyDetector::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("topology =       ", &Self::topologyE);
  s.field("pose estimator = ", &Self::poseEstimatorE);
  s.field("crop distance =  ", &Self::cropDistanceE);
  s.field("crop offset =    ", &Self::cropOffsetE);
  s.field("crop width =     ", &Self::cropWidthE);
  s.field("crop height =    ", &Self::cropHeightE);
  s.field("symmetry map =   ", &Self::symmetryMapE);
  s.field("sequence =       ", &Self::sequenceE);
  s.field("detector overrides = ", &Self::detectorOverridesE);
}

vtp_LocalTopologyDetector::vtp_LocalTopologyDetector() {
  cropDistanceE = vde_RefDistance(0, 1, 40);
}

namespace {

constexpr const char* kProcess =
    "float vtp_LocalTopologyDetector::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "inGraphA, egp_SpatialGraph& outGraphA ) const";

// The warp's reduction starts at this shrinking factor.
constexpr float kWarpScaleThreshold = 3.0f;

// Divides a pose matrix by the length of its first row, unless that row is zero: a degenerate
// pose stays zero rather than turning into NaNs.
void normalizeFirstRow(ets_Float3DMat& mat) {
  const double length = mat.row(0).norm();
  if (!(length > 0)) return;
  for (auto& row : mat.m) {
    for (float& value : row) value = static_cast<float>(value / length);
  }
}

// The face patch, its graph and mirror, and the transform from photo to patch.
struct Patch {
  eim_ByteImage image;
  egp_SpatialGraph graph;
  eim_ByteImage mirrorImage;
  egp_SpatialGraph mirrorGraph;
  ets_Float3DAlt fromPhoto = ets_Float3DAlt::identity();

  void mirror(const ebs_ObjectISet& symMap) {
    mirrorGraph = graph;
    vtp_mirror(mirrorGraph, image.width(), symMap);
  }

  // The patch graph in photo pixels, its pose scaled to a unit first row.
  egp_SpatialGraph graphInPhoto() const {
    const ets_Float3DAlt toPhoto = ets_Float3DAlt(fromPhoto).invert();
    egp_SpatialGraph result = graph;
    for (egp_SpatialNode& node : result.nodes()) node.posE = toPhoto * node.posE;
    result.principalMatE = toPhoto.mat * graph.principalMatE;
    normalizeFirstRow(result.principalMatE);
    return result;
  }
};

// Cuts the patch in which the topology's mean shape, placed on the face, has the crop distance.
Patch cutPatch(const vtp_LocalTopologyDetector& settings, const eim_ByteImage& photo,
               const egp_SpatialGraph& face, const vtp_Topology& topology) {
  const vde_RefDistance& cropDistance = settings.cropDistanceE.object<vde_RefDistance>();
  egp_SpatialGraph model = topology.toGraph();
  const float modelDistance = cropDistance.distance(model);
  // A pair missing from the mean shape measures -1 and a coincident one 0: the patch would be
  // mirrored or scaled without bound.
  if (!(modelDistance > 0)) {
    throw ert_Error("%s:\ncrop distance nodes (%i,%i) not apart in topology", kProcess,
                    cropDistance.id1E, cropDistance.id2E);
  }
  egp_centeredScaledGraph(model, cropDistance.valueE / modelDistance);
  const ets_Float3DVec modelCentre = model.center() + settings.cropOffsetE;
  const ets_Float3DAlt placement = egp_rigidAlt3D(model, face);
  const auto photoPerPatch = static_cast<float>(placement.mat.row(0).norm());
  const ets_Float3DVec centre = placement * modelCentre;

  Patch patch;
  if (photoPerPatch < 1) {
    // The face is smaller in the photo than in the patch: it is cut out as it is.
    const double halfWidth = photoPerPatch * settings.cropWidthE * 0.5;
    const double halfHeight = photoPerPatch * settings.cropHeightE * 0.5;
    const auto nearest = [](double value) { return static_cast<int32_t>(std::nearbyint(value)); };
    const ets_IntRect cut =
        ets_IntRect(nearest(centre.x - halfWidth), nearest(centre.y - halfHeight),
                    nearest(centre.x + halfWidth), nearest(centre.y + halfHeight))
            .intersection(photo.rect());
    patch.image.copy(photo, cut);
    patch.fromPhoto.vec = {static_cast<float>(-cut.x1()), static_cast<float>(-cut.y1()), 0};
  } else {
    const ets_Float3DVec patchCentre(static_cast<float>(0.5 * settings.cropWidthE),
                                     static_cast<float>(0.5 * settings.cropHeightE), 0);
    patch.fromPhoto = ets_Float3DAlt::taking({centre.x, centre.y, 0}, patchCentre,
                                             ets_Float3DMat::scaling(1 / photoPerPatch));
    eim_filterWarp(patch.image, photo, patch.fromPhoto.xy(), settings.cropWidthE,
                   settings.cropHeightE, kWarpScaleThreshold, true);
  }
  patch.graph.transform(patch.fromPhoto, face);
  return patch;
}

// The steps of a sequence on one patch: detectors add measurements (of the mirrored patch to the
// mirror detection), fits merge both and move the patch graph.
class SequenceRun {
 public:
  SequenceRun(Patch& patch, const vtp_Topology& topology, const ebs_ObjectISet* symMap)
      : patchE(patch), topologyE(topology), symMapE(symMap) {
    detectionE.init(topology.idArrE);
    mirroredE.init(topology.idArrE);
    if (symMapE) {
      patchE.mirrorImage = patchE.image;
      patchE.mirrorImage.mirrorX();
      patchE.mirror(*symMapE);
    }
  }

  // Adds what a detector scores to `score`, one run at a time.
  void step(const ebs_Object* element, float& score) {
    // An empty place in the list is refused like a foreign object, not followed.
    if (!element) throw ert_Error("%s:\ninvalid object in sequence '%s'", kProcess, "NULL");
    if (const auto* detector = ebs_cast<vtp_Detector>(element)) {
      detect(*detector, score);
    } else if (const auto* fitSettings = ebs_cast<vtp_TopologyFit>(element)) {
      fit(*fitSettings);
    } else if (const auto* command = ebs_cast<ebs_StringObj>(element)) {
      if (command->valueE != vtp_LocalTopologyDetector::kResetDetection) {
        throw ert_Error("%s:\ninvalid command '%s'", kProcess, command->valueE);
      }
      detectionE.reset();
      mirroredE.reset();
    } else {
      throw ert_Error("%s:\ninvalid object in sequence '%s'", kProcess, element->className());
    }
  }

 private:
  void detect(const vtp_Detector& detector, float& score) {
    score += detector.process(patchE.image, patchE.graph, detectionE);
    if (symMapE && detector.allowMirroring()) {
      score += detector.process(patchE.mirrorImage, patchE.mirrorGraph, mirroredE);
    }
  }

  // A failed fit leaves the graph as it was.
  void fit(const vtp_TopologyFit& settings) {
    vtp_TopologyFit fit = settings;
    fit.adaptTopology(topologyE, patchE.graph);
    if (symMapE) {
      mirroredE.mirror(patchE.image.width());
      mirroredE.mapIds(*symMapE);
      detectionE.add(mirroredE);
      mirroredE.init(topologyE.idArrE);
    }
    ets_Float3DMat rigid;
    egp_SpatialGraph fitted;
    if (!(fit.fitTopology(detectionE, rigid, fitted) < vtp_TopologyFit::kFailed)) return;
    patchE.graph = fitted;
    patchE.graph.principalMatE = rigid;
    normalizeFirstRow(patchE.graph.principalMatE);
    if (symMapE) patchE.mirror(*symMapE);
  }

  Patch& patchE;
  const vtp_Topology& topologyE;
  const ebs_ObjectISet* symMapE;
  vtp_Detection detectionE;
  vtp_Detection mirroredE;
};

}  // namespace

float vtp_LocalTopologyDetector::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                         egp_SpatialGraph& outGraph) const {
  const auto* photo = ebs_cast<eim_ByteImage>(&image);
  if (!photo) {
    throw ert_Error("%s:\nimageA (%s) must be eim_ByteImage", kProcess, image.className());
  }
  const vtp_Topology& topology = topologyE.object<vtp_Topology>();

  egp_SpatialGraph face = inGraph;
  if (const auto* poseEstimator = poseEstimatorE.as<vde_PoseEstimator>()) {
    ets_Float3DMat pose;
    poseEstimator->process(face, pose);
    face.principalMatE = pose;
  }

  Patch patch = cutPatch(*this, *photo, face, topology);
  SequenceRun run(patch, topology, symmetryMapE.as<ebs_ObjectISet>());
  float score = 0;
  if (const auto* sequence = sequenceE.as<ebs_ObjectCollection>()) {
    for (int32_t step = 0; step < sequence->size(); ++step) {
      run.step(sequence->objectPtrAt(step).get(), score);
    }
  }
  outGraph = patch.graphInPhoto();
  return score;
}

}  // namespace pictor
