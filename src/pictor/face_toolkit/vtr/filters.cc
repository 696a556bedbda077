#include "pictor/face_toolkit/vtr/filters.h"

#include <cmath>
#include <limits>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vtr_ScalarFilter);
EBS_DEFINE_CLASS(vtr_KalmanScalarFilter);
EBS_DEFINE_ABSTRACT_CLASS(vtr_Filter);
EBS_DEFINE_CLASS(vtr_RigidFilter);
EBS_DEFINE_CLASS(vtr_RigidPlanarFilter);

void vtr_ScalarFilter::describe(ebs_Schema<Self>&) {}

void vtr_KalmanScalarFilter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("p init = ", &Self::pInitE);
  s.field("q =      ", &Self::qE);
  s.field("r =      ", &Self::rE);
}

float vtr_KalmanScalarFilter::process(double time, float value, float weight) {
  if (lastTimeE < 0) {
    xE = value;
    vE = 0;
    lastTimeE = time;
    p00E = pInitE.x;
    p11E = pInitE.y;
    p01E = pInitE.z;
    return value;
  }
  const float dt = static_cast<float>(time - lastTimeE);

  // Predict the covariance. The cross term starts from the velocity variance alone.
  const float p00 = static_cast<float>(static_cast<double>(p00E) + qE.x + 2.0 * dt * p01E +
                                       static_cast<double>(dt) * dt * p11E);
  const float p01 = qE.z + dt * p11E;
  const float p11 = p11E + qE.y;

  const float innovationVar = p00 + weight * rE;
  const float gain = innovationVar > 0 ? 1 / innovationVar : 0;
  const float predicted = xE + vE * dt;
  const float innovation = value - predicted;

  xE = predicted + p00 * gain * innovation;
  vE = vE + p01 * gain * innovation;
  p00E = p00 - p00 * gain * p00;
  p11E = p11 - p01 * gain * p01;
  p01E = p01 - p00 * gain * p01;
  lastTimeE = time;
  return xE;
}

float vtr_KalmanScalarFilter::predict(double time) {
  return static_cast<float>(xE + vE * (time - lastTimeE));
}

void vtr_Filter::describe(ebs_Schema<Self>&) {}

namespace {

constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

// The state that both rigid filters smooth, over N parameters.
template <int N>
struct RigidState {
  ebs_ObjectRef* filters;
  float* params;
  bool& reset;
  float& lastConfidence;
  double& lastTime;
};

const egp_SpatialGraph& ReferenceGraph(const ebs_ObjectRef& ref, const char* signature) {
  const auto* graph = ref.as<egp_SpatialGraph>();
  if (!graph) throw ert_Error("%s:\nreference graph missing", signature);
  return *graph;
}

// The reference graph with the mean of its node positions at the origin.
void CentredReference(const egp_SpatialGraph& reference, egp_SpatialGraph& out) {
  out = reference;
  out.translate3D(-out.center());
}

// Smooths the freshly measured parameters in place.
template <int N>
void SmoothParams(const RigidState<N>& state, float smoothness, float confidence, double time) {
  if (state.reset) {
    state.reset = false;
    for (int i = 0; i < N; ++i) {
      if (auto* filter = state.filters[i].template as<vtr_ScalarFilter>()) filter->reset();
    }
  }
  const float weight = confidence > 0 ? smoothness / confidence : smoothness;
  for (int i = 0; i < N; ++i) {
    if (auto* filter = state.filters[i].template as<vtr_ScalarFilter>()) {
      state.params[i] = filter->process(time, state.params[i], weight);
    }
  }
  state.lastConfidence = confidence;
  state.lastTime = time;
}

// Moves the parameters to their predicted values; false before any measurement.
template <int N>
bool PredictParams(const RigidState<N>& state, double time) {
  if (state.reset) return false;
  for (int i = 0; i < N; ++i) {
    if (auto* filter = state.filters[i].template as<vtr_ScalarFilter>()) {
      state.params[i] = filter->predict(time);
    }
  }
  return true;
}

template <class Filter>
void DescribeRigid(ebs_Schema<Filter>& s) {
  s.field("ref graph =    ", &Filter::refGraphE);
  s.field(
      "x filter =     ", [](Filter & f) -> auto& { return f.filtersE[Filter::kX]; });
  s.field(
      "y filter =     ", [](Filter & f) -> auto& { return f.filtersE[Filter::kY]; });
  s.field(
      "scale filter = ", [](Filter & f) -> auto& { return f.filtersE[Filter::kScale]; });
  s.field(
      "roll filter =  ", [](Filter & f) -> auto& { return f.filtersE[Filter::kRoll]; });
}

// The planar log scale and roll in radians of the fit from one graph onto the other.
void PlanarFit(const egp_SpatialGraph& from, const egp_SpatialGraph& to, float& tx, float& ty,
               float& logScale, float& angle) {
  const ets_Float2DAlt alt = egp_alt2D(from, to, ets_RIGID);
  tx = alt.vec.x;
  ty = alt.vec.y;
  logScale = static_cast<float>(std::log(std::pow(alt.mat.det(), 0.5)));
  angle = std::atan2(alt.mat.m[1][0], alt.mat.m[0][0]);
}

}  // namespace

void vtr_RigidFilter::describe(ebs_Schema<Self>& s) {
  s.version(101);
  vtr_skipRepeatedHeader(s);
  DescribeRigid(s);
  s.field(
      "pan filter =   ", [](Self & f) -> auto& { return f.filtersE[kPan]; });
  s.field(
      "tilt filter =  ", [](Self & f) -> auto& { return f.filtersE[kTilt]; });
  s.field("smoothness = ", &Self::smoothnessE);
}

float vtr_RigidFilter::process(float confidence, double timeStamp, const egp_SpatialGraph& inGraph,
                               egp_SpatialGraph& outGraph) const {
  CentredReference(ReferenceGraph(refGraphE,
                                  "float vtr_RigidFilter::process( float confidenceA, double "
                                  "timeStampA, const egp_SpatialGraph& inGraphA, "
                                  "egp_SpatialGraph& outGraphA ) const"),
                   outGraph);

  const ets_Float3DAlt alt = egp_alt3D(outGraph, inGraph, ets_RIGID);
  const float det = alt.mat.det();
  if (std::isfinite(det) && det > 0) {
    paramsE[kX] = alt.vec.x;
    paramsE[kY] = alt.vec.y;
    paramsE[kScale] = static_cast<float>(std::log(std::pow(det, 0.333)));
    const ets_Float3DVec angles = vde_poseVec(alt.mat, vde_CONVENTION_1);
    paramsE[kTilt] = angles.x;
    paramsE[kPan] = angles.y;
    paramsE[kRoll] = angles.z;
  } else {
    // Graphs without depth leave the spatial fit singular; their pose is the planar one. The
    // logarithm of such a determinant would put non-numbers into every node of the output.
    float angle = 0;
    PlanarFit(outGraph, inGraph, paramsE[kX], paramsE[kY], paramsE[kScale], angle);
    paramsE[kTilt] = 0;
    paramsE[kPan] = 0;
    paramsE[kRoll] = static_cast<float>(angle * kDegreesPerRadian);
  }

  SmoothParams<kParamCount>({filtersE, paramsE, resetE, lastConfidenceE, lastTimeE}, smoothnessE,
                            confidence, timeStamp);
  outGraph.transform(pose(), outGraph);
  return confidence;
}

float vtr_RigidFilter::predict(double time, egp_SpatialGraph& outGraph) const {
  CentredReference(ReferenceGraph(refGraphE,
                                  "float vtr_RigidFilter::predict( double timeA, "
                                  "egp_SpatialGraph& outGraphA ) const"),
                   outGraph);
  if (!PredictParams<kParamCount>({filtersE, paramsE, resetE, lastConfidenceE, lastTimeE}, time)) {
    return 0;
  }
  outGraph.transform(pose(), outGraph);
  return lastConfidenceE;
}

ets_Float3DAlt vtr_RigidFilter::pose() const {
  const ets_Float3DMat rotation =
      vde_poseMat({paramsE[kTilt], paramsE[kPan], paramsE[kRoll]}, vde_CONVENTION_1);
  return {{paramsE[kX], paramsE[kY], 0}, std::exp(paramsE[kScale]) * rotation};
}

void vtr_RigidPlanarFilter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  DescribeRigid(s);
  s.field("smoothness = ", &Self::smoothnessE);
}

float vtr_RigidPlanarFilter::process(float confidence, double timeStamp,
                                     const egp_SpatialGraph& inGraph,
                                     egp_SpatialGraph& outGraph) const {
  CentredReference(ReferenceGraph(refGraphE,
                                  "float vtr_RigidPlanarFilter::process( float confidenceA, "
                                  "double timeStampA, const egp_SpatialGraph& inGraphA, "
                                  "egp_SpatialGraph& outGraphA ) const"),
                   outGraph);
  PlanarFit(outGraph, inGraph, paramsE[kX], paramsE[kY], paramsE[kScale], paramsE[kRoll]);
  SmoothParams<kParamCount>({filtersE, paramsE, resetE, lastConfidenceE, lastTimeE}, smoothnessE,
                            confidence, timeStamp);
  outGraph.transform(pose(), outGraph);
  return confidence;
}

float vtr_RigidPlanarFilter::predict(double time, egp_SpatialGraph& outGraph) const {
  CentredReference(ReferenceGraph(refGraphE,
                                  "float vtr_RigidPlanarFilter::predict( double timeA, "
                                  "egp_SpatialGraph& outGraphA ) const"),
                   outGraph);
  if (!PredictParams<kParamCount>({filtersE, paramsE, resetE, lastConfidenceE, lastTimeE}, time)) {
    return 0;
  }
  outGraph.transform(pose(), outGraph);
  return lastConfidenceE;
}

ets_Float3DAlt vtr_RigidPlanarFilter::pose() const {
  const float scale = std::exp(paramsE[kScale]);
  const float c = std::cos(paramsE[kRoll]) * scale;
  const float s = std::sin(paramsE[kRoll]) * scale;
  return {{paramsE[kX], paramsE[kY], 0}, ets_Float3DMat(c, -s, 0, s, c, 0, 0, 0, scale)};
}

}  // namespace pictor
