#include "pictor/face_toolkit/vfs/sim_normers.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// s -> (1 - m + s) / 2: a probe's typical similarity moves to one half.
void centerOnHalf(ebs_FloatArr& simArr, float typical) {
  for (float& sim : simArr) sim = (1 - typical + sim) * 0.5f;
}

void scale(ebs_FloatArr& simArr, float factor) {
  for (float& sim : simArr) sim *= factor;
}

}  // namespace

EBS_DEFINE_ABSTRACT_CLASS(vfs_SimNormer);

void vfs_SimNormer::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

EBS_DEFINE_CLASS(vfs_DummySimNormer);

void vfs_DummySimNormer::describe(ebs_Schema<Self>& s) { s.version(100); }

EBS_DEFINE_CLASS(vfs_AvgSimNormer);

void vfs_AvgSimNormer::describe(ebs_Schema<Self>& s) { s.version(100); }

void vfs_AvgSimNormer::normalize(ebs_FloatArr& simArr) const {
  const float mean = simArr.mean();  // warns of an empty array
  centerOnHalf(simArr, mean);
}

EBS_DEFINE_CLASS(vfs_MaxQSimNormer);

void vfs_MaxQSimNormer::describe(ebs_Schema<Self>& s) { s.version(100); }

void vfs_MaxQSimNormer::normalize(ebs_FloatArr& simArr) const {
  const int32_t quarter = simArr.size() >> 2;
  if (quarter == 0) return;
  ebs_FloatArr descending;
  descending.sort(simArr, 1);
  float sum = 0;
  for (int32_t i = 0; i < quarter; ++i) sum += descending[i];
  centerOnHalf(simArr, sum / quarter);
}

EBS_DEFINE_CLASS(vfs_L1SimNormer);

void vfs_L1SimNormer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("factor = ", &Self::factorE);
}

void vfs_L1SimNormer::normalize(ebs_FloatArr& simArr) const {
  float sum = 0;
  for (const float sim : simArr) sum += sim > 0 ? sim : -sim;
  if (!(sum > 0)) return;
  scale(simArr, simArr.size() * factorE / sum);
}

EBS_DEFINE_CLASS(vfs_L2SimNormer);

void vfs_L2SimNormer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("factor = ", &Self::factorE);
}

void vfs_L2SimNormer::normalize(ebs_FloatArr& simArr) const {
  float sum = 0;
  for (const float sim : simArr) sum += sim * sim;
  if (!(sum > 0)) return;
  const float meanSquareInverse = simArr.size() / sum;
  scale(simArr, static_cast<float>(factorE * std::sqrt(static_cast<double>(meanSquareInverse))));
}

EBS_DEFINE_CLASS(vfs_StdDevSimNormer);

void vfs_StdDevSimNormer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("factor = ", &Self::factorE);
}

void vfs_StdDevSimNormer::normalize(ebs_FloatArr& simArr) const {
  const int32_t count = simArr.size();
  if (count < 1) return;
  float sum = 0;
  float sumOfSquares = 0;
  for (const float sim : simArr) {
    sum += sim;
    sumOfSquares += sim * sim;
  }
  const float mean = sum / count;
  const float meanSquare = sumOfSquares / count;
  // Rounding may leave a constant array a slightly negative variance: its root is NaN, and the
  // array keeps its scale as for a zero spread.
  const float deviation = static_cast<float>(std::sqrt(double{meanSquare - mean * mean}));
  scale(simArr, deviation > 0 ? factorE / deviation : 1.0f);
}

EBS_DEFINE_CLASS(vfs_WindowSimNormer);

void vfs_WindowSimNormer::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("min sim = ", &Self::minSimE);
  s.field("max sim = ", &Self::maxSimE);
  s.field("sim normer = ", &Self::simNormerE);
}

void vfs_WindowSimNormer::normalize(ebs_FloatArr& simArr) const {
  if (simNormerE.empty()) return;
  const float width = maxSimE - minSimE;
  const float inverseWidth = 1.0f / width;

  ebs_FloatArr window;
  ebs_IntArr indices;
  for (int32_t i = 0; i < simArr.size(); ++i) {
    if (minSimE <= simArr[i] && simArr[i] < maxSimE) {
      window.append((simArr[i] - minSimE) * inverseWidth);
      indices.append(i);
    }
  }
  if (window.empty()) return;

  simNormerE.object<vfs_SimNormer>().normalize(window);
  for (int32_t k = 0; k < indices.size(); ++k) simArr[indices[k]] = minSimE + width * window[k];
}

EBS_DEFINE_CLASS(vfs_SimNormerArr);

void vfs_SimNormerArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("arr = ", &Self::arrE);
}

void vfs_SimNormerArr::normalize(ebs_FloatArr& simArr) const {
  for (const ebs_ObjectRef& normer : arrE) normer.object<vfs_SimNormer>().normalize(simArr);
}

}  // namespace pictor
