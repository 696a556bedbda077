#include "pictor/face_toolkit/epi/pose_estimation.h"

#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

constexpr const char* kInProcess = "void epi_PoseEst::inProcess() const";
constexpr const char* kInit = "void epi_PoseEst::linearRansacInit() const";

// Squared lengths and magnitudes below this count as zero.
constexpr double kTiny = 1e-20;
constexpr float kNoDeviation = std::numeric_limits<float>::max();
constexpr float kRightAngle = 1.5707964f;

bool isRawGraph(const ebs_Object& object) {
  return object.classId() == egp_RawGraph::staticClassId();
}

ets_Float2DVec xyOf(const ets_Float3DVec& v) { return {v.x, v.y}; }

// The scaled rotation whose upper left 2 x 2 block is L: the third components of its first two
// columns make them orthogonal and equally long, the third column is their cross product over s.
ets_Float3DMat completeScaledRotation(const ets_Float2DMat& L, float& scale) {
  const float l00 = L.m[0][0], l01 = L.m[0][1], l10 = L.m[1][0], l11 = L.m[1][1];
  const float delta = (l01 * l01 + l11 * l11) - (l00 * l00 + l10 * l10);
  const float w = l00 * l01 + l10 * l11;
  const float k2 = (delta + std::sqrt(4 * w * w + delta * delta)) / 2;
  const float k = k2 < 0 ? 0.0f : std::sqrt(k2);
  float h;
  if (std::fabs(k) < kTiny) {
    h = delta > 0 ? 0.0f : std::sqrt(-delta);
  } else {
    h = -w / k;
  }
  scale = std::sqrt(l00 * l00 + l10 * l10 + k * k);
  return ets_Float3DMat(l00, l01, (h * l10 - k * l11) / scale,  //
                        l10, l11, (k * l01 - h * l00) / scale,  //
                        k, h, L.det() / scale);
}

// The same pose seen from the other side of the image plane.
ets_Float3DMat mirrored(ets_Float3DMat pose) {
  pose.m[0][2] = -pose.m[0][2];
  pose.m[1][2] = -pose.m[1][2];
  pose.m[2][0] = -pose.m[2][0];
  pose.m[2][1] = -pose.m[2][1];
  return pose;
}

// Euler angles of a rotation, about z (alpha), y (beta) and x (gamma).
struct Angles {
  float alpha;
  float beta;
  float gamma;
};

Angles anglesOf(const ets_Float3DMat& r) {
  if (std::fabs(r.m[2][1]) < kTiny && std::fabs(r.m[2][2]) < kTiny) {
    return {0, kRightAngle, std::atan2(r.m[0][1], r.m[1][1])};
  }
  return {std::atan2(r.m[1][0], r.m[0][0]),
          std::atan2(-r.m[2][0], std::sqrt(r.m[1][0] * r.m[1][0] + r.m[0][0] * r.m[0][0])),
          std::atan2(r.m[2][1], r.m[2][2])};
}

ets_Float3DMat rotationOf(const Angles& a) {
  const float ca = std::cos(a.alpha), sa = std::sin(a.alpha);
  const float cb = std::cos(a.beta), sb = std::sin(a.beta);
  const float cg = std::cos(a.gamma), sg = std::sin(a.gamma);
  return ets_Float3DMat(ca * cb, ca * sb * sg - sa * cg, sa * sg + ca * sb * cg,  //
                        sa * cb, ca * cg + sa * sb * sg, sa * sb * cg - ca * sg,  //
                        -sb, cb * sg, cb * cg);
}

// The weighted sums of the averaging mode.
struct PoseAverage {
  void add(const ets_Float3DMat& pose, float scale, float weight) {
    const Angles a = anglesOf(ets_Float3DMat(pose).normalizeColumns());
    scaleSum += weight * scale;
    alphaSum += weight * a.alpha;
    betaSum += weight * a.beta;
    gammaSum += weight * a.gamma;
    weightSum += weight;
  }
  ets_Float3DMat mean() const {
    const Angles a{alphaSum / weightSum, betaSum / weightSum, gammaSum / weightSum};
    return (scaleSum / weightSum) * rotationOf(a);
  }

  float scaleSum = 0;
  float alphaSum = 0;
  float betaSum = 0;
  float gammaSum = 0;
  float weightSum = 0;
};

}  // namespace

EBS_DEFINE_CLASS(epi_PoseEst);

void epi_PoseEst::describe(ebs_Schema<Self>& s) {
  s.version(202, "epi_PoseEst version =            ");
  s.field("in graph id =                    ", &Self::inGraphIdE);
  s.field("out graph id =                   ", &Self::outGraphIdE);
  s.field("select group mask =              ", &Self::selectGroupMaskE);
  s.field("evaluation group mask =          ", &Self::evaluationGroupMaskE);
  s.field("pose estimation mode =           ", &Self::modeE);
  s.field("reference graph ", &Self::referenceGraphE).since(201);
  s.dropped<ebs_ObjectFRPtr>("reference graph ", [](Self& self, const ebs_ObjectFRPtr& old) {
     self.referenceGraphE = ebs_ObjectFRef(old);
   }).until(200);
  s.field("triangle arr =                   ", &Self::triangleArrE);
  s.dropped<float>("trafo threshold =").until(201);
  s.field("maximal average node deviation = ", &Self::maxAverageNodeDeviationE);
  s.afterAssign([](Self& self) { self.forgetPreparation(); });
  epi_closingLine(s);
}

void epi_PoseEst::forgetPreparation() const {
  initializedE = false;
  frontalsE.clear();
  nodeMapE.size(0);
}

void epi_PoseEst::clear() {
  forgetPreparation();
  referenceGraphE = ebs_ObjectFRef();
  triangleArrE.size(0);
}

void epi_PoseEst::resolveFileRefs() {
  if (!referenceGraphE.accessible()) {
    throw ert_Error("void epi_PoseEst::collectivate(): file '%s' not accessible",
                    referenceGraphE.fileName());
  }
  referenceGraphE.resolveFileRefs();
}

const egp_SpatialGraph& epi_PoseEst::referenceGraph() const {
  const ebs_Object* object = referenceGraphE.accessible() ? referenceGraphE.get() : nullptr;
  if (object == nullptr) {
    throw ert_Error("%s: no reference graph specified, or file '%s' not accessible", kInProcess,
                    referenceGraphE.fileName());
  }
  if (isRawGraph(*object)) {
    throw ert_Error("%s: reference graph is RawGraph, cannot compute node transformation",
                    kInProcess);
  }
  return ebs_checkedCast<egp_SpatialGraph>(*object);
}

ets_Float3DMat epi_PoseEst::computeFrontalMatrix(const ets_Float3DVec& g1,
                                                 const ets_Float3DVec& g2) {
  ets_Float3DVec e1 = g1;
  e1.normalize();
  const ets_Float3DVec u = g2 - e1 * (e1 * g2);
  if (u.sqrNorm() < kTiny) {
    throw ert_Error(
        "epi_PosEstCnv::computeFrontalMatrix( ets_Float3DMat&, const ets_Float3DVec&, const "
        "ets_Float3DVec& ): cannot compute transformation into image plane because vectors are "
        "colinear");
  }
  ets_Float3DVec e2 = u;
  e2.normalize();
  return ets_Float3DMat::fromRows(e1, e2, e1.cross(e2));
}

void epi_PoseEst::linearRansacInit() const {
  if (triangleArrE.empty()) {
    throw ert_RangeError("%s: cannot apply RANSAC algorithm because triangle array is empty",
                         kInit);
  }
  const egp_SpatialGraph* reference = ebs_cast<egp_SpatialGraph>(referenceGraphE.get());
  if (reference == nullptr) {
    throw ert_RangeError("%s: cannot initialize because reference graph is not accessible", kInit);
  }
  // The triangles come from a file: each corner must name a node of the model, since an index
  // past it would read outside the model's nodes.
  const int32_t nodes = reference->nodeCount();
  for (int32_t t = 0; t < triangleArrE.size(); ++t) {
    const ets_Int3DVec& c = triangleArrE[t];
    for (const int32_t index : {c.x, c.y, c.z}) {
      if (index < 0 || index >= nodes) {
        throw ert_RangeError("%s: triangle %i names node %i of a reference graph with %i nodes",
                             kInit, t, index, nodes);
      }
    }
  }
  frontalsE.clear();
  for (const ets_Int3DVec& c : triangleArrE) {
    const ets_Float3DVec& a = reference->node(c.x).posE;
    const ets_Float3DVec g1 = reference->node(c.y).posE - a;
    const ets_Float3DVec g2 = reference->node(c.z).posE - a;
    const ets_Float3DMat mat = computeFrontalMatrix(g1, g2);
    frontalsE.push_back({c, mat, xyOf(mat * g1), xyOf(mat * g2)});
  }
}

void epi_PoseEst::mapNodes(const egp_SpatialGraph& reference,
                           const egp_SpatialGraph& observed) const {
  nodeMapE.size(reference.nodeCount());
  for (int32_t i = 0; i < reference.nodeCount(); ++i) {
    const int32_t id = reference.node(i).idE;
    nodeMapE[i] = -1;
    for (int32_t j = 0; j < observed.nodeCount(); ++j) {
      if (observed.node(j).idE == id) {
        nodeMapE[i] = j;
        break;
      }
    }
  }
}

bool epi_PoseEst::mapped(int32_t referenceIndex) const {
  return referenceIndex >= 0 && referenceIndex < nodeMapE.size() && nodeMapE[referenceIndex] >= 0;
}

float epi_PoseEst::deviation(const ets_Float3DMat& pose, const Frontal& triangle,
                             const egp_SpatialGraph& reference,
                             const egp_SpatialGraph& observed) const {
  const ets_Float3DVec& modelA = reference.node(triangle.corners.x).posE;
  const ets_Float2DVec imageA = xyOf(observed.node(nodeMapE[triangle.corners.x]).posE);
  double sum = 0;
  int32_t count = 0;
  for (int32_t i = 0; i < reference.nodeCount(); ++i) {
    if (!mapped(i)) continue;
    // A judging node shares a bit with each mask, not necessarily the same bit.
    const egp_SpatialNode& node = observed.node(nodeMapE[i]);
    if (!node.bfE.intersects(selectGroupMaskE) || !node.bfE.intersects(evaluationGroupMaskE)) {
      continue;
    }
    const ets_Float2DVec predicted = imageA + xyOf(pose * (reference.node(i).posE - modelA));
    sum += (predicted - xyOf(node.posE)).sqrNorm();
    ++count;
  }
  return count == 0 ? kNoDeviation : static_cast<float>(std::sqrt(sum / count));
}

void epi_PoseEst::estimate(const egp_SpatialGraph& reference, egp_SpatialGraph& observed) const {
  observed.principalMatE = ets_Float3DMat::identity();
  const bool averaging = maxAverageNodeDeviationE > 0;
  float best = kNoDeviation;
  PoseAverage average;
  for (const Frontal& triangle : frontalsE) {
    const ets_Int3DVec& c = triangle.corners;
    if (!mapped(c.x) || !mapped(c.y) || !mapped(c.z)) continue;
    const egp_SpatialNode& a = observed.node(nodeMapE[c.x]);
    const egp_SpatialNode& b = observed.node(nodeMapE[c.y]);
    const egp_SpatialNode& d = observed.node(nodeMapE[c.z]);
    if (!a.bfE.intersects(selectGroupMaskE) || !b.bfE.intersects(selectGroupMaskE) ||
        !d.bfE.intersects(selectGroupMaskE)) {
      continue;
    }
    // L takes the triangle's frontal edges onto the observed ones.
    const ets_Float2DVec d1 = xyOf(b.posE - a.posE);
    const ets_Float2DVec d2 = xyOf(d.posE - a.posE);
    const ets_Float2DMat observedEdges(d1.x, d2.x, d1.y, d2.y);
    ets_Float2DMat frontalEdges(triangle.edge1.x, triangle.edge2.x, triangle.edge1.y,
                                triangle.edge2.y);
    const ets_Float2DMat L = observedEdges * frontalEdges.invert();
    float scale = 0;
    const ets_Float3DMat pose = completeScaledRotation(L, scale);

    for (const ets_Float3DMat& turn : {pose, mirrored(pose)}) {
      const ets_Float3DMat candidate = turn * triangle.mat;
      const float dev = deviation(candidate, triangle, reference, observed);
      if (!averaging) {
        if (dev < best) {
          observed.principalMatE = candidate;
          foundE = true;
          best = dev;
        }
      } else if (dev <= maxAverageNodeDeviationE) {
        const float margin = maxAverageNodeDeviationE - dev;
        average.add(candidate, scale, margin * margin);
      }
    }
  }
  if (averaging && average.weightSum != 0) {
    observed.principalMatE = average.mean();
    foundE = true;
  }
}

void epi_PoseEst::fitLinear(const egp_SpatialGraph& reference, egp_SpatialGraph& observed) const {
  ert_TmplArr<ets_Float3DVec> model;
  ert_TmplArr<ets_Float3DVec> image;
  for (int32_t i = 0; i < reference.nodeCount(); ++i) {
    if (!mapped(i)) continue;
    model.append(reference.node(i).posE);
    ets_Float3DVec p = observed.node(nodeMapE[i]).posE;
    p.z = 0;
    image.append(p);
  }
  observed.principalMatE = egp_transformMat(model, image, true);
}

void epi_PoseEst::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(inGraphIdE)) {
    throw ert_Error("%s: input graph '%s' not found in data carrier", kInProcess,
                    epi_name(inGraphIdE));
  }
  if (isRawGraph(carrier.item(inGraphIdE))) {
    throw ert_Error("%s: cannot determine node positions from input RAW graph", kInProcess);
  }

  egp_SpatialGraph* output = nullptr;
  if (outGraphIdE == inGraphIdE) {
    output = &carrier.spatialGraph(inGraphIdE);
  } else if (outGraphIdE == epi_MAIN_SPATIAL_GRAPH) {
    const egp_SpatialGraph input = carrier.spatialGraph(inGraphIdE);
    output = &carrier.set<egp_SpatialGraph>(epi_MAIN_SPATIAL_GRAPH);
    *output = input;
  } else {
    throw ert_Error("%s: cannot write result to graph object of type '%s'", kInProcess,
                    epi_name(outGraphIdE));
  }

  const egp_SpatialGraph& reference = referenceGraph();
  // Every graph gets its own map: ids and node counts may differ from one graph to the next, and
  // a map kept from an earlier graph of as many model nodes would pair the model with the wrong
  // nodes of this one, or with indices past its last node.
  mapNodes(reference, *output);
  if (!initializedE) {
    initializedE = true;
    linearRansacInit();
  }

  foundE = false;
  if (modeE != epi_LINEAR_RANSAC) {
    throw ert_Error("%s: cannot process pose estimation mode '%s'", kInProcess, epi_name(modeE));
  }
  estimate(reference, *output);
  if (!foundE) fitLinear(reference, *output);

  if (graphics()) {
    output->paint(*graphics(), 0, 0);
    graphics()->flush();
  }
}

}  // namespace pictor
