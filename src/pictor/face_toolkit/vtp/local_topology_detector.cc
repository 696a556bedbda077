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

// Scales a pose matrix to a first row of unit length, unless that row is zero.
void normalizeFirstRow(ets_Float3DMat& mat) {
  const double length = mat.row(0).norm();
  if (length > 0) mat *= static_cast<float>(1 / length);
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
};

}  // namespace

float vtp_LocalTopologyDetector::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                                         egp_SpatialGraph& outGraph) const {
  const auto* photo = ebs_cast<eim_ByteImage>(&image);
  if (!photo) {
    throw ert_Error("%s:\nimageA (%s) must be eim_ByteImage", kProcess, image.className());
  }
  const vtp_Topology& topology = topologyE.object<vtp_Topology>();
  const vde_RefDistance& cropDistance = cropDistanceE.object<vde_RefDistance>();
  const ebs_ObjectISet* symMap = symmetryMapE.as<ebs_ObjectISet>();

  egp_SpatialGraph face = inGraph;
  if (const auto* poseEstimator = poseEstimatorE.as<vde_PoseEstimator>()) {
    ets_Float3DMat pose;
    poseEstimator->process(face, pose);
    face.principalMatE = pose;
  }

  // The mean shape at patch size decides where the patch lies and how large it is in the photo.
  egp_SpatialGraph model = topology.toGraph();
  egp_centeredScaledGraph(model, cropDistance.valueE / cropDistance.distance(model));
  const ets_Float3DVec modelCentre = model.center() + cropOffsetE;
  const ets_Float3DAlt placement = egp_rigidAlt3D(model, face);
  const auto photoPerPatch = static_cast<float>(placement.mat.row(0).norm());
  const ets_Float3DVec centre = placement * modelCentre;

  Patch patch;
  if (photoPerPatch < 1) {
    // The face is smaller in the photo than in the patch: cut it out as it is.
    const double halfWidth = photoPerPatch * cropWidthE * 0.5;
    const double halfHeight = photoPerPatch * cropHeightE * 0.5;
    const ets_IntRect cut = ets_IntRect(static_cast<int32_t>(std::nearbyint(centre.x - halfWidth)),
                                        static_cast<int32_t>(std::nearbyint(centre.y - halfHeight)),
                                        static_cast<int32_t>(std::nearbyint(centre.x + halfWidth)),
                                        static_cast<int32_t>(std::nearbyint(centre.y + halfHeight)))
                                .intersection(photo->rect());
    patch.image.copy(*photo, cut);
    patch.fromPhoto.vec = {static_cast<float>(-cut.x1()), static_cast<float>(-cut.y1()), 0};
  } else {
    const float scale = 1 / photoPerPatch;
    const ets_Float3DVec patchCentre(static_cast<float>(0.5 * cropWidthE),
                                     static_cast<float>(0.5 * cropHeightE), 0);
    patch.fromPhoto = ets_Float3DAlt::taking({centre.x, centre.y, 0}, patchCentre,
                                             ets_Float3DMat::scaling(scale));
    eim_filterWarp(patch.image, *photo, patch.fromPhoto.xy(), cropWidthE, cropHeightE,
                   kWarpScaleThreshold, true);
  }
  patch.graph.transform(patch.fromPhoto, face);

  vtp_Detection detection;
  detection.init(topology.idArrE);
  vtp_Detection mirrored;
  mirrored.init(topology.idArrE);
  if (symMap) {
    patch.mirrorImage = patch.image;
    patch.mirrorImage.mirrorX();
    patch.mirror(*symMap);
  }

  float score = 0;
  const auto* sequence = sequenceE.as<ebs_ObjectCollection>();
  for (int32_t step = 0; sequence && step < sequence->size(); ++step) {
    const ebs_Object* element = sequence->objectPtrAt(step).get();
    if (!element) throw ert_Error("%s:\ninvalid object in sequence '%s'", kProcess, "NULL");
    if (const auto* detector = ebs_cast<vtp_Detector>(element)) {
      score += detector->process(patch.image, patch.graph, detection);
      if (symMap && detector->allowMirroring()) {
        score += detector->process(patch.mirrorImage, patch.mirrorGraph, mirrored);
      }
    } else if (const auto* fitSettings = ebs_cast<vtp_TopologyFit>(element)) {
      vtp_TopologyFit fit = *fitSettings;
      fit.adaptTopology(topology, patch.graph);
      if (symMap) {
        mirrored.mirror(patch.image.width());
        mirrored.mapIds(*symMap);
        detection.add(mirrored);
        mirrored.init(topology.idArrE);
      }
      ets_Float3DMat rigid;
      egp_SpatialGraph fitted;
      if (fit.fitTopology(detection, rigid, fitted) < vtp_TopologyFit::kFailed) {
        patch.graph = fitted;
        patch.graph.principalMatE = rigid;
        normalizeFirstRow(patch.graph.principalMatE);
        if (symMap) patch.mirror(*symMap);
      }
    } else if (const auto* command = ebs_cast<ebs_StringObj>(element)) {
      if (command->valueE != kResetDetection) {
        throw ert_Error("%s:\ninvalid command '%s'", kProcess, command->valueE);
      }
      detection.reset();
      mirrored.reset();
    } else {
      throw ert_Error("%s:\ninvalid object in sequence '%s'", kProcess, element->className());
    }
  }

  const ets_Float3DAlt toPhoto = ets_Float3DAlt(patch.fromPhoto).invert();
  outGraph = patch.graph;
  for (egp_SpatialNode& node : outGraph.nodes()) node.posE = toPhoto * node.posE;
  outGraph.principalMatE = toPhoto.mat * patch.graph.principalMatE;
  normalizeFirstRow(outGraph.principalMatE);
  return score;
}

}  // namespace pictor
