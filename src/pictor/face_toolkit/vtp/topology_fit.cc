#include "pictor/face_toolkit/vtp/topology_fit.h"

#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_TopologyFit);

void vtp_TopologyFit::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("topology =         ", &Self::topologyE);
  s.field("default std dev =  ", &Self::defaultStdDevE);
  s.field("rigid iterations = ", &Self::rigidIterationsE);
  s.field("isotropic fit =    ", &Self::isotropicFitE);
}

namespace {

constexpr float kNoFit = FLT_MAX;

void checkIds(const vtp_Topology& topology, const vtp_Detection& detection, const char* signature) {
  if (!topology.idArrE.sameElements(detection.idArrE)) {
    throw ert_Error("%s:\nid arrays do not match", signature);
  }
  if (topology.idArrE.empty()) {
    throw ert_Error("%s:\nid array is empty", signature, topology.idArrE.size());
  }
}

// A 2-vector as its direction, its length and the factor that made it one; a length at or below
// 1e-8 keeps the vector and the factor 1.
struct Direction {
  float x = 0;
  float y = 0;
  float length = 0;
  float factor = 1;

  Direction(float xA, float yA) : length(std::sqrt(xA * xA + yA * yA)) {
    if (length > 1e-8f) factor = 1 / length;
    x = xA * factor;
    y = yA * factor;
  }
};

// The isotropic system of the shape: its inverse, or nothing.
bool invertedIsoSystem(const vtp_Topology& topology, const vtp_Detection& detection,
                       ets_FloatMat& inverse) {
  topology.isoEnergyMatrix(inverse);
  detection.isoPrecisionSum(inverse);
  if (detection.detectionsE == 0) inverse[0][0] += 1;
  bool inverted = false;
  inverse.invert(&inverted);
  return inverted;
}

// What the rigid passes work with: the sums over all measurements of the distance between
// measured and measurement-driven position (dx, dy), and of the model-driven shape P.
struct RigidSums {
  float r = 0;       // sum w (dx^2 + dy^2)
  ets_Float3DVec a;  // sum w dx P
  ets_Float3DVec b;  // sum w dy P
  ets_Float3DMat c;  // sum w P P'

  void turn(const ets_Float3DMat& s) {
    a = s * a;
    b = s * b;
    c = s * c * s.transposed();
  }
};

RigidSums rigidSums(const vtp_Topology& topology, const vtp_Detection& detection,
                    const ets_FloatMat& inverse) {
  ets_FloatVec measuredX, measuredY, modelX, modelY, modelZ;
  detection.isoWeightedPosSum(measuredX, measuredY);
  topology.isoEnergyVectors(modelX, modelY, modelZ);
  const ets_FloatVec ax = inverse * measuredX;
  const ets_FloatVec ay = inverse * measuredY;
  const ets_FloatVec px = inverse * modelX;
  const ets_FloatVec py = inverse * modelY;
  const ets_FloatVec pz = inverse * modelZ;
  RigidSums sums;
  for (int32_t i = 0; i < detection.slotCount(); ++i) {
    const ets_Float3DVec p(px[i], py[i], pz[i]);
    const ets_FloatVec& m = detection.detArrE[i];
    for (int32_t k = 0; k < m.size(); k += vtp_Detection::kFloatsPerMeasurement) {
      const float w = 0.5f * (m[k + 2] + m[k + 4]);
      const float dx = ax[i] - m[k];
      const float dy = ay[i] - m[k + 1];
      sums.r += w * (dx * dx + dy * dy);
      sums.a += p * (w * dx);
      sums.b += p * (w * dy);
      for (int32_t row = 0; row < 3; ++row) {
        for (int32_t col = 0; col < 3; ++col) sums.c.m[row][col] += w * p[row] * p[col];
      }
    }
  }
  return sums;
}

// One 4 x 4 least-squares system of a pass: minimise q' A q - 2 q . b + e.
struct PassSystem {
  ets_FloatMat a{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  ets_FloatVec b{0, 0, 0, 0};
  float e = 0;
  ets_FloatVec q;

  bool solve() {
    bool solved = false;
    q = a.solve(b, &solved);
    return solved;
  }
  float residual() const { return q * (a * q) - 2 * (q * b) + e; }
  void rows(std::initializer_list<std::initializer_list<float>> values) {
    int32_t r = 0;
    for (const auto& row : values) {
      int32_t c = 0;
      for (float v : row) a[r][c++] = v;
      ++r;
    }
  }
};

}  // namespace

float vtp_TopologyFit::fit(const vtp_Topology& topology, const vtp_Detection& detection,
                           ets_FloatVec& shape) {
  checkIds(topology, detection,
           "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& "
           "detectionA, ets_FloatVec& pA )");
  ets_FloatMat system;
  topology.energyMatrix(system);
  detection.precisionSum3D(system);
  if (detection.detectionsE == 0) {
    system[0][0] += 1;
    system[1][1] += 1;
  }
  // The measurements never constrain a depth: node 0's is anchored.
  system[2][2] += 1;
  ets_FloatVec rhs;
  topology.energyVector(rhs);
  detection.weightedPosSum3D(rhs);
  bool solved = false;
  const ets_FloatVec solution = system.solve(rhs, &solved);
  if (!solved) return kNoFit;
  shape = solution;
  return topology.error(shape);
}

float vtp_TopologyFit::isotropicFit(const vtp_Topology& topology, const vtp_Detection& detection,
                                    ets_FloatVec& shape) {
  checkIds(topology, detection,
           "float vtp_TopologyFit::isotropicFit( const vtp_Topology& topologyA, const "
           "vtp_Detection& detectionA, ets_FloatVec& pA )");
  ets_FloatMat inverse;
  if (!invertedIsoSystem(topology, detection, inverse)) return kNoFit;
  ets_FloatVec modelX, modelY, modelZ, measuredX, measuredY;
  topology.isoEnergyVectors(modelX, modelY, modelZ);
  detection.isoWeightedPosSum(measuredX, measuredY);
  const ets_FloatVec x = inverse * (modelX + measuredX);
  const ets_FloatVec y = inverse * (modelY + measuredY);
  const ets_FloatVec z = inverse * modelZ;
  ets_FloatVec solution;
  solution.size(3 * topology.nodeCount());
  for (int32_t k = 0; k < topology.nodeCount(); ++k) {
    solution[3 * k] = x[k];
    solution[3 * k + 1] = y[k];
    solution[3 * k + 2] = z[k];
  }
  shape = solution;
  return topology.error(shape);
}

namespace {

// System 1: the scaled image-plane turn (q0, q1) of the measurements against the model turned about
// y by (q2, q3), that is the least squares of q0 (dx, dy) + q1 (dy, -dx) + q2 (X, 0) + q3 (-Z, 0)
// - (0, -Y). Its constant is the one of the previous system 2.
PassSystem yTurnSystem(const RigidSums& sums, float constant) {
  const float r = sums.r;
  const ets_Float3DVec& a = sums.a;
  const ets_Float3DVec& b = sums.b;
  const ets_Float3DMat& c = sums.c;
  PassSystem system;
  system.rows({{r, 0, a.x, -a.z},
               {0, r, b.x, -b.z},
               {a.x, b.x, c.m[0][0], -c.m[0][2]},
               {-a.z, -b.z, -c.m[0][2], c.m[2][2]}});
  system.b = {-b.y, a.y, 0, 0};
  system.e = constant;
  return system;
}

// System 2: the same with the y turn (cy, sy) fixed and the model turned about x by (q2, q3).
PassSystem xTurnSystem(const RigidSums& sums, float cy, float sy) {
  const float r = sums.r;
  const ets_Float3DVec& a = sums.a;
  const ets_Float3DVec& b = sums.b;
  const ets_Float3DMat& c = sums.c;
  PassSystem system;
  system.rows({{r, 0, b.y - sy * a.z, b.z + sy * a.y},
               {0, r, -a.y - sy * b.z, sy * b.y - a.z},
               {b.y - sy * a.z, -a.y - sy * b.z, c.m[1][1] + sy * sy * c.m[2][2],
                c.m[1][2] * (1 - sy * sy)},
               {b.z + sy * a.y, sy * b.y - a.z, c.m[1][2] * (1 - sy * sy),
                c.m[2][2] + sy * sy * c.m[1][1]}});
  system.b = {-cy * a.x, -cy * b.x, cy * sy * c.m[0][2], -cy * sy * c.m[0][1]};
  system.e = cy * cy * c.m[0][0];
  return system;
}

// The scaled rotation of a pass: the image-plane turn of the last system solved, after the turns
// about y and x, times the model's scale `length`.
ets_Float3DMat passRotation(const PassSystem& last, const Direction& yTurn, const Direction& xTurn,
                            float length) {
  const Direction planeTurn(last.q[0], last.q[1]);
  const float p = planeTurn.x;
  const float o = planeTurn.y;
  const float cy = yTurn.x;
  const float sy = yTurn.y;
  const float ct = xTurn.x;
  const float st = xTurn.y;
  return length * planeTurn.factor *
         ets_Float3DMat(p * cy, p * sy * st - o * ct, -p * sy * ct - o * st,  //
                        o * cy, p * ct + o * sy * st, p * st - o * sy * ct,   //
                        sy, -cy * st, cy * ct);
}

}  // namespace

// Each pass fits, in the space of the isotropic system, a scaled turn of the measurements in the
// image plane against a turn of the model about y and then about x, and turns the model on by
// what it found.
float vtp_TopologyFit::fit(const vtp_Topology& topology, const vtp_Detection& detection,
                           int32_t iterations, ets_Float3DMat& rigid) {
  // A turn about y this close to a quarter leaves the turn about x undetermined.
  constexpr float kLeastYCosine = 0.1f;
  checkIds(topology, detection,
           "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& "
           "detectionA, int32 iterationsA, ets_Float3DMat& rigidA )");
  ets_FloatMat inverse;
  if (!invertedIsoSystem(topology, detection, inverse)) return kNoFit;
  RigidSums sums = rigidSums(topology, detection, inverse);
  ets_Float3DMat result = ets_Float3DMat::identity();
  PassSystem last;
  float constant = 0;
  for (int32_t pass = 0; pass < iterations; ++pass) {
    last = yTurnSystem(sums, constant);
    if (!last.solve()) return kNoFit;
    const Direction yTurn(last.q[2], last.q[3]);
    Direction xTurn(1, 0);
    float length = yTurn.length;
    if (std::abs(yTurn.x) > kLeastYCosine) {
      last = xTurnSystem(sums, yTurn.x, yTurn.y);
      constant = last.e;
      if (!last.solve()) return kNoFit;
      xTurn = Direction(last.q[2], last.q[3]);
      length = xTurn.length;
    }
    const ets_Float3DMat step = passRotation(last, yTurn, xTurn, length);
    result = step * result;
    sums.turn(step);
  }
  rigid = result;
  return iterations > 0 ? last.residual() : 0;
}

const vtp_Topology& vtp_TopologyFit::topology(const char* signature) const {
  const auto* topology = topologyE.as<vtp_Topology>();
  if (!topology) throw ert_Error("%s:\ninvalid topology", signature);
  return *topology;
}

ets_Float3DMat vtp_TopologyFit::rigidMat(const vtp_Detection& detection) const {
  const vtp_Topology& model =
      topology("ets_Float3DMat vtp_TopologyFit::rigidMat( const vtp_Detection& detectionA ) const");
  ets_Float3DMat rigid = ets_Float3DMat::identity();
  fit(model, detection, rigidIterationsE, rigid);
  return rigid;
}

ets_Float3DMat vtp_TopologyFit::rigidMat(const egp_SpatialGraph& graph) const {
  const vtp_Topology& model =
      topology("ets_Float3DMat vtp_TopologyFit::rigidMat( const egp_SpatialGraph& graphA ) const");
  vtp_Detection detection;
  detection.init(model.idArrE, graph, defaultStdDevE);
  return rigidMat(detection);
}

void vtp_TopologyFit::process(const egp_SpatialGraph& graph, ets_Float3DMat& poseMat) const {
  // Stored models were made with this power.
  constexpr double kScaleRemoval = -0.33333298563957214;
  ets_Float3DMat rigid = rigidMat(graph);
  const float det = rigid.det();
  if (det > 0) rigid *= static_cast<float>(std::pow(det, kScaleRemoval));
  poseMat = rigid;
}

float vtp_TopologyFit::fitTopology(const vtp_Detection& detection, ets_Float3DMat& rigid,
                                   egp_SpatialGraph& graph) {
  // Without a shape model there is nothing to copy: refused like the rigid fit's, rather than
  // read through an empty reference.
  workTopologyE = topology(
      "float vtp_TopologyFit::fitTopology( const vtp_Detection& detectionA, ets_Float3DMat& "
      "rigidA, egp_SpatialGraph& graphA )");
  ets_Float3DMat turn = ets_Float3DMat::identity();
  const float rigidResult = fit(workTopologyE, detection, rigidIterationsE, turn);
  if (rigidResult > kFailed) return rigidResult;
  workTopologyE.transform(turn);
  ets_FloatVec shape;
  const float result = isotropicFitE ? isotropicFit(workTopologyE, detection, shape)
                                     : fit(workTopologyE, detection, shape);
  if (result > kFailed) return result;
  rigid = turn;
  graph = workTopologyE.toGraph(shape);
  return result;
}

void vtp_TopologyFit::adaptTopology(const vtp_Topology& topology, const egp_SpatialGraph& graph) {
  topologyE = topology;
  vtp_Topology& own = topologyE.object<vtp_Topology>();
  const ets_Float3DAlt alignment = egp_rigidAlt3D(own.toGraph(), graph);
  own.transform(ets_Float3DMat::scaling(static_cast<float>(alignment.mat.row(0).norm())));
}

}  // namespace pictor
