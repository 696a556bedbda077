#include "pictor/face_toolkit/vfv/gabor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kSineEntries = 256;
constexpr int32_t kGaussEntries = 1024;
constexpr int32_t kGaussMiddle = 512;
constexpr int32_t kRowCapacity = 256;
// 1.0 in the tables' fixed point.
constexpr float kUnit = 1024;
constexpr float kInverseUnit = 1 / kUnit;
// Phase units per radian: 65536 / (2 pi), as the phase accumulator counts.
constexpr double kPhaseUnitsPerRadian = 10430.378;
// Wave-vector components beyond this many radians per pixel alias; they are cut to it.
constexpr double kMaxWaveComponent = 3.141;
constexpr float kDefaultPrecision = 100;

float precisionOf(const vfv_CueInfo& cue) { return cue.precE == 0 ? kDefaultPrecision : cue.precE; }

}  // namespace

EBS_DEFINE_CLASS(vfv_Gabor);

void vfv_Gabor::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.equalsDerived();
}

void vfv_Gabor::init() const {
  if (initializedE) return;
  sineE.resize(kSineEntries);
  for (int32_t i = 0; i < kSineEntries; ++i) {
    sineE[i] =
        static_cast<int16_t>(std::lrintf(static_cast<float>(std::sin(i * kPi * 0.0078125) * 1024)));
  }
  gaussE.resize(kGaussEntries);
  for (int32_t i = 0; i < kGaussEntries; ++i) {
    const float x = static_cast<float>(i - kGaussMiddle) / 128;
    gaussE[i] =
        static_cast<int16_t>(std::lrintf(static_cast<float>(std::exp(-double{x * x}) * 1024)));
  }
  columnsE.resize(kRowCapacity);
  rowsE.resize(kRowCapacity);
  initializedE = true;
}

void vfv_Gabor::clear() {
  initializedE = false;
  sineE = {};
  gaussE = {};
  columnsE = {};
  rowsE = {};
}

void vfv_Gabor::fillEnvelope(std::vector<int16_t>& row, int32_t count, float d0,
                             int32_t gstep) const {
  // A support wider than the 256 entries made at first would be written past their end; the
  // buffer grows instead.
  if (static_cast<int32_t>(row.size()) < count) row.resize(count);
  // a counts 1/256 of a table step; the tables take x = offset * sqrt(t / 2).
  int32_t a = std::lrintf(d0 * static_cast<float>(gstep));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t step = std::clamp((a + 128) >> 8, -kGaussMiddle, kGaussMiddle - 1);
    row[i] = gaussE[kGaussMiddle + step];
    a += gstep;
  }
}

vfv_Gabor::Response vfv_Gabor::response(const eim_ByteImage& image, const ets_Float2DVec& q,
                                        const ets_Float2DVec& kv, float sigma, float lnP) const {
  init();
  const float k2 = kv.y * kv.y + kv.x * kv.x;
  const float sigma2 = sigma * sigma;
  if (k2 == 0 || sigma2 == 0) return {};

  // The support disc, where the envelope is above 1/precision.
  const float t = k2 / sigma2;
  const auto r2 = static_cast<float>(2.0 * lnP / t);
  const auto r = static_cast<float>(std::sqrt(double{r2}));
  const int32_t x1 = std::max<int32_t>(0, std::lrintf(q.x - r));
  const int32_t y1 = std::max<int32_t>(0, std::lrintf(q.y - r));
  int32_t nx = std::min<int32_t>(image.width(), std::lrintf(q.x + r)) - x1;
  int32_t ny = std::min<int32_t>(image.height(), std::lrintf(q.y + r)) - y1;
  // A disc beside the picture visits no pixel, and its response is that of a disc without pixel
  // centres: (0, -0).
  if (nx <= 0 || ny <= 0) nx = ny = 0;

  // Offsets of the first pixel centre from q.
  const float dx0 = static_cast<float>(x1) - q.x + 0.5f;
  const float dy0 = static_cast<float>(y1) - q.y + 0.5f;
  const auto gstep =
      static_cast<int32_t>(std::lrintf(static_cast<float>(std::sqrt(0.5 * t) * 32768.0)));
  fillEnvelope(columnsE, nx, dx0, gstep);
  fillEnvelope(rowsE, ny, dy0, gstep);

  // Phases count 2 pi / 65536; the table index is their top byte.
  const float firstPhase = dy0 * kv.y + dx0 * kv.x;
  int32_t phaseRow = std::lrintf(static_cast<float>(firstPhase * kPhaseUnitsPerRadian));
  const int32_t dpx = std::lrintf(static_cast<float>(kv.x * kPhaseUnitsPerRadian));
  const int32_t dpy = std::lrintf(static_cast<float>(kv.y * kPhaseUnitsPerRadian));

  // The disc test in 1/64 pixel. The squares and sums are 64-bit, which agrees with 32-bit
  // arithmetic wherever that does not overflow.
  const int64_t dxFirst = std::lrintf(dx0 * 64);
  int64_t dy = std::lrintf(dy0 * 64);
  const int64_t radius2 = std::lrintf(r2 * 4096);
  int64_t sumC = 0, sumS = 0, sumCI = 0, sumSI = 0, sumI = 0, count = 0;
  const uint8_t* pixels = image.data();
  const int32_t width = image.width();
  for (int32_t j = 0; j < ny; ++j) {
    const int64_t limit = radius2 - dy * dy;
    const int32_t gy = rowsE[j];
    const uint8_t* row = pixels + static_cast<int64_t>(y1 + j) * width + x1;
    int64_t dx = dxFirst;
    int32_t i = 0;
    while (i < nx && dx * dx >= limit) {
      dx += 64;
      ++i;
    }
    int32_t phase = phaseRow + i * dpx;
    while (i < nx && dx * dx < limit) {
      const int32_t w = gy * columnsE[i];
      const int32_t index = (phase + 128) >> 8;
      const int32_t c = sineE[(index + 64) & 255];
      const int32_t s = sineE[index & 255];
      const int32_t wc = (c * w + 524288) >> 20;
      const int32_t ws = (s * w + 524288) >> 20;
      const int32_t grey = row[i];
      sumC += wc;
      sumS += ws;
      sumCI += int64_t{wc} * grey;
      sumSI += int64_t{ws} * grey;
      sumI += grey;
      ++count;
      phase += dpx;
      dx += 64;
      ++i;
    }
    dy += 64;
    phaseRow += dpy;
  }

  const float mean =
      count > 0 ? static_cast<float>(sumI) * kInverseUnit / static_cast<float>(count) : 0.0f;
  Response result;
  result.re = t * (static_cast<float>(sumCI) * kInverseUnit - mean * static_cast<float>(sumC));
  result.im = -(t * (static_cast<float>(sumSI) * kInverseUnit - mean * static_cast<float>(sumS)));
  return result;
}

ets_Float3DMat vfv_surfaceRotation(const ets_Float3DVec& surface) {
  ets_Float3DVec n = surface;
  n.normalize();
  if (!(n.z > -1)) return ets_Float3DMat::identity();
  ets_Float3DVec axis(n.y, -n.x, 0);
  const double axisLength = axis.norm();
  // A normal straight away from the viewer has no axis; it is left unturned.
  if (axisLength == 0) return ets_Float3DMat::identity();
  const auto theta = static_cast<float>(std::acos(std::clamp(double{-n.z}, -1.0, 1.0)));
  axis *= static_cast<float>(theta / axisLength);
  return ets_Float3DMat().setRotation(axis);
}

ets_Float3DMat vfv_limitDepth(const ets_Float3DMat& a, float maxDegrees) {
  if (!(maxDegrees < 180)) return a;
  const auto maxAngle = static_cast<float>(maxDegrees * kPi / 180);
  ets_Float3DVec v = a.column(2);
  v.normalize();
  const auto angle = static_cast<float>(std::acos(std::clamp(double{v.z}, -1.0, 1.0)));
  if (!(angle > maxAngle)) return a;
  ets_Float3DVec axis(-v.y, v.x, 0);
  const double axisLength = axis.norm();
  // A surface facing straight away from the viewer gives no axis to turn it back about; the turn
  // by (maxAngle - angle) / 0 would fill the frame, and so the jet, with NaN.
  if (axisLength == 0) return a;
  axis *= static_cast<float>((maxAngle - angle) / axisLength);
  return ets_Float3DMat().setRotation(axis) * a;
}

ets_Float3DMat vfv_cueFrame(const vfv_CueInfo& cue, const ets_Float3DAlt* alt,
                            float maxDepthAngle) {
  const ets_Float3DMat surface = vfv_surfaceRotation(cue.surfaceE);
  return vfv_limitDepth(alt ? alt->mat * surface : surface, maxDepthAngle);
}

void vfv_sampleJet(const vfv_CueInfo& cue, const eim_ByteImage& image, const vfv_Gabor& gabor,
                   const vfv_JetSampling& sampling, ets_FloatVec& jet) {
  if (sampling.checkSigma && cue.sigmaE == 0) {
    throw ert_Error("%s:\nsigma == 0", sampling.signature);
  }
  const float precision = precisionOf(cue);
  // As for the radius, a NaN precision is refused rather than sampled as an empty disc.
  if (!(precision >= 1)) throw ert_Error("%s:\nprecision < 1", sampling.signature);
  const auto lnP = static_cast<float>(std::log(double{precision}));

  const float sign = cue.spinE > 0 ? 1.0f : -1.0f;
  const int32_t directions = std::abs(cue.spinE);
  const int32_t levels = cue.levelsE;
  jet.size(levels * directions);
  std::fill(jet.begin(), jet.end(), 0.0f);

  // Wave vectors go through the inverse transpose of the in-plane part of the frame.
  const ets_Float3DMat frame = vfv_cueFrame(cue, sampling.alt, sampling.maxDepthAngle);
  ets_Float2DMat inPlane(frame.m[0][0], frame.m[0][1], frame.m[1][0], frame.m[1][1]);
  inPlane.invert();
  const ets_Float2DMat waveMap(inPlane.m[0][0], inPlane.m[1][0], inPlane.m[0][1], inPlane.m[1][1]);

  ets_Float2DVec q = cue.posE.xy();
  if (sampling.alt) {
    q = (*sampling.alt * cue.posE).xy();
    if (sampling.warp) q = sampling.warp->apply(q);
  }

  const auto spread = static_cast<float>(std::pow(0.5, double{cue.axpE}));
  const auto step = static_cast<float>(kPi / directions * sign * spread);
  float k = cue.kE;
  for (int32_t level = 0; level < levels; ++level) {
    auto angle = static_cast<float>(cue.angE * 0.017453292519943295);
    for (int32_t d = 0; d < directions; ++d) {
      const ets_Float2DVec plain(static_cast<float>(k * std::sin(double{angle})),
                                 static_cast<float>(k * std::cos(double{angle})));
      ets_Float2DVec kv = waveMap * plain;
      for (float* component : {&kv.x, &kv.y}) {
        if (std::fabs(double{*component}) > kMaxWaveComponent) {
          *component = static_cast<float>(*component >= 0 ? kMaxWaveComponent : -kMaxWaveComponent);
        }
      }
      const vfv_Gabor::Response r = gabor.response(image, q, kv, cue.sigmaE, lnP);
      jet[level * directions + d] =
          static_cast<float>(std::sqrt(double{r.re} * r.re + double{r.im} * r.im));
      angle += step;
    }
    k *= cue.factorE;
  }
  if (sampling.normalize && jet.sqrNorm() > 0) jet.normalize();
}

void vfv_CueInfo::getAbsGaborJet(const eim_ByteImage& image, const ets_Float3DAlt& alt,
                                 const ets_VectorMap2D& warp, const vfv_Gabor& gabor,
                                 ets_FloatVec& jet) const {
  vfv_JetSampling sampling;
  sampling.signature = "void vfv_CueInfo::getAbsGaborJet(....)";
  sampling.checkSigma = false;
  sampling.normalize = false;
  sampling.alt = &alt;
  sampling.warp = &warp;
  vfv_sampleJet(*this, image, gabor, sampling, jet);
}

}  // namespace pictor
