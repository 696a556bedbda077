#include "pictor/face_toolkit/vde/landmarker_module.h"

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/graph_services.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vde/estimators.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/local_detectors.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

EBS_DEFINE_CLASS(vde_LandmarkerModule);

void vde_LandmarkerModule::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.braced();
  s.field("allow color =       ", &Self::allowColorE);
  s.field("local detector =    ", &Self::localDetectorE);
  s.field("graph operator =    ", &Self::graphOperatorE).since(103);
  s.field("pose estimator =    ", &Self::poseEstimatorE);
  s.field("light estimator =   ", &Self::lightEstimatorE).since(101);
  s.field("surface estimator = ", &Self::surfaceEstimatorE).since(102);
  s.field("conf map =          ", &Self::confMapE);
  s.field("sdk graph =         ", &Self::sdkGraphE);
  s.field("box param =         ", &Self::boxParamE);
}

void vde_LandmarkerModule::inProcess() const {
  constexpr const char* kSignature = "void vde_LandmarkerModule::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  const auto image = vde_moduleImage(carrier.items(), allowColorE, kSignature);
  if (localDetectorE.empty()) throw ert_Error("%s:\ndetector is missing", kSignature);
  const auto& localDetector = localDetectorE.object<vde_LocalDetector>();

  egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  float confidence = localDetector.process(*image, graph, graph);
  if (!graphOperatorE.empty()) graphOperatorE.object<egp_GraphOperator>().apply(graph);
  if (!poseEstimatorE.empty()) {
    ets_Float3DMat pose;
    poseEstimatorE.object<vde_PoseEstimator>().process(*image, graph, pose);
    graph.principalMatE = pose;
  }
  if (!lightEstimatorE.empty()) {
    carrier.setObject(epi_LIGHT_INFO,
                      lightEstimatorE.object<vde_LightEstimator>().estimate(*image, graph));
  }
  if (!surfaceEstimatorE.empty()) {
    carrier.setObject(epi_SURFACE_GRAPH,
                      surfaceEstimatorE.object<vde_SurfaceEstimator>().surface(*image, graph));
  }
  const ets_Float3DVec pose = vde_poseVec(graph.principalMatE, vde_CONVENTION_1);
  ets_FloatVec poseInfo;
  poseInfo.size(3);
  poseInfo[0] = pose.x;
  poseInfo[1] = pose.y;
  poseInfo[2] = pose.z;
  carrier.setObject(epi_POSE_INFO, poseInfo);

  if (!sdkGraphE.empty()) {
    auto& sdk = carrier.setClone(epi_TOOLKIT_GRAPH, sdkGraphE.object<egp_SpatialGraph>());
    egp_rbfMap3DInit(sdk, graph, sdkMapE, ets_RIGID, ege_RBF_LINEAR);
    sdk.map(sdkMapE);
    sdk.principalMatE = graph.principalMatE;
  } else {
    carrier.setObject(epi_TOOLKIT_GRAPH, graph);
  }
  if (!boxParamE.empty()) {
    const egp_SpatialGraph toolkitGraph = carrier.spatialGraph(epi_TOOLKIT_GRAPH);
    carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) =
        boxParamE.object<vde_BoxParam>().box(toolkitGraph);
  }
  if (!confMapE.empty()) confidence = confMapE.object<ets_ScalarOperator>().map(confidence);
  carrier.confidence(confidence);
  carrier.set<ebs_ObjectSSet>(epi_ATTRIBUTES).set("lm-conf", ebs_FloatObj(carrier.confidence()));
  carrier.set<ebs_IntObj>(epi_LM_ID).value(moduleIdE);
  carrier.approved(true);
}

}  // namespace pictor
