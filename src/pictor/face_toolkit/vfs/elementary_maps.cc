#include "pictor/face_toolkit/vfs/elementary_maps.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;

ets_FloatVec toPolar(const ets_FloatVec& x) {
  const int32_t n = x.size();
  const float squaredLength = x * x;
  if (squaredLength == 0) return x;

  ets_FloatVec y(n);
  const float inverse = 1.0f / squaredLength;
  // 1 / (cos^2(y[0]) ... cos^2(y[i-1])): what the earlier angles leave of the length, inverted.
  float left = 1.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float share = x[i] * x[i] * inverse;
    float sine2 = left * share;
    if (sine2 < 1) {
      // left / (1 - sine2), in the form stored angles were made with; a zero element changes
      // nothing, and must not turn the rest into NaN through 0 / 0.
      if (share != 0) {
        left = static_cast<float>(double{sine2} / (double{share} * (1 - double{sine2})));
      }
    } else {
      sine2 = 1;
      left = 0;
    }
    const double sign = x[i] >= 0 ? 1 : -1;
    y[i] = static_cast<float>(sign * std::asin(std::sqrt(double{sine2})));
  }
  // The sign of the last element turns the angle before it into the other half-plane.
  if (n >= 2 && y[n - 1] < 0) {
    y[n - 2] = static_cast<float>(y[n - 2] >= 0 ? kPi - y[n - 2] : -kPi - y[n - 2]);
  }
  y[n - 1] = static_cast<float>(std::sqrt(double{squaredLength}));
  return y;
}

ets_FloatVec fromPolar(const ets_FloatVec& x) {
  const int32_t n = x.size();
  ets_FloatVec y(n);
  // An empty input has no radius to read: it maps to an empty vector.
  if (n == 0) return y;
  const float radius = x[n - 1];
  float cosines = 1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    y[i] = radius * static_cast<float>(std::sin(double{x[i]})) * cosines;
    cosines *= static_cast<float>(std::cos(double{x[i]}));
  }
  y[n - 1] = radius * cosines;
  return y;
}

}  // namespace

EBS_DEFINE_CLASS(vfs_IdentityMap);

void vfs_IdentityMap::describe(ebs_Schema<Self>& s) { s.version(100); }

const ets_VectorMap& vfs_IdentityMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in;
  return *this;
}

EBS_DEFINE_CLASS(vfs_SubVecMap);

void vfs_SubVecMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("offset = ", &Self::offsetE);
  s.field("size =   ", &Self::sizeE);
}

const ets_VectorMap& vfs_SubVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  constexpr const char* kSignature =
      "ets_VectorMap& vfs_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
      "const";
  const int32_t count = sizeE == -1 ? std::max(in.size() - offsetE, 0) : sizeE;
  // A negative offset would copy from before the input's first element, and a size below the -1
  // that means "to the end" would let the length check pass an offset past its last.
  if (offsetE < 0 || count < 0) {
    throw ert_Error("%s:\noffset (%i) and size (%i) must not be negative", kSignature, offsetE,
                    sizeE);
  }
  if (int64_t{in.size()} < int64_t{offsetE} + count) {
    throw ert_Error("%s:\ninput vector too small", kSignature);
  }
  out = in.subVec(count, offsetE);
  return *this;
}

EBS_DEFINE_CLASS(vfs_TransVecMap);

void vfs_TransVecMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("vec = ", &Self::vecE);
}

const ets_VectorMap& vfs_TransVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = in + vecE;
  return *this;
}

EBS_DEFINE_CLASS(vfs_PolarMap);

void vfs_PolarMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("to polar = ", &Self::toPolarE);
}

const ets_VectorMap& vfs_PolarMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  out = toPolarE ? toPolar(in) : fromPolar(in);
  return *this;
}

}  // namespace pictor
