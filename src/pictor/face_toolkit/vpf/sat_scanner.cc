#include "pictor/face_toolkit/vpf/sat_scanner.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"

namespace pictor {

void vpf_integralImages(const uint8_t* image, int32_t width, int32_t height, uint32_t* sums,
                        uint32_t* squareSums) {
  const int32_t stride = width + 1;
  std::fill(sums, sums + stride, 0);
  std::fill(squareSums, squareSums + stride, 0);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = image + int64_t{y} * width;
    const uint32_t* above = sums + int64_t{y} * stride;
    const uint32_t* squaresAbove = squareSums + int64_t{y} * stride;
    uint32_t* out = sums + int64_t{y + 1} * stride;
    uint32_t* squaresOut = squareSums + int64_t{y + 1} * stride;
    out[0] = squaresOut[0] = 0;
    uint32_t sum = 0;
    uint32_t squares = 0;
    for (int32_t x = 0; x < width; ++x) {
      sum += row[x];
      squares += uint32_t{row[x]} * row[x];
      out[x + 1] = above[x + 1] + sum;
      squaresOut[x + 1] = squaresAbove[x + 1] + squares;
    }
  }
}

namespace {

// A buffer's entry count as an array size; one beyond it raises the toolkit's allocation error.
int32_t entryCount(int64_t entries, size_t entryBytes) {
  if (entries > INT32_MAX) ert_throwAllocationError(entries, entryBytes);
  return static_cast<int32_t>(entries);
}

}  // namespace

EBS_DEFINE_CLASS(vpf_SatScanner);

void vpf_SatScanner::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min scale =     ", &Self::minScaleE);
  s.field("max scale =     ", &Self::maxScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("border width =  ", &Self::borderWidthE);
  s.field("border height = ", &Self::borderHeightE);
}

void vpf_SatScanner::assign(const eim_ByteImage& image, const ets_IntRect& region) const {
  constexpr const char* kSignature =
      "void vpf_SatScanner::assign( const eim_ByteImage& imageA, const ets_IntRect& regionA ) "
      "const";
  // A scale that is not a number is refused with those below 1: it would size no work image.
  if (!(minScaleE >= 1.0f)) {
    throw ert_Error("%s:\nminScaleE == %f < 1.0 is not allowed", kSignature, double{minScaleE});
  }
  // An empty window has no deviation to normalise by; a larger one than positions hold, or a
  // border wider than both the window and the picture, would grow the work image and the positions
  // out of all measure for a stored size.
  if (patchWidthE < 1 || patchHeightE < 1 || patchWidthE > vbf_kMaxWindowSide ||
      patchHeightE > vbf_kMaxWindowSide || borderWidthE < 0 || borderHeightE < 0 ||
      !vbf_borderFits(borderWidthE, patchWidthE, image.width())) {
    throw ert_Error("%s:\npatch size %i x %i or border %i x %i is not allowed", kSignature,
                    patchWidthE, patchHeightE, borderWidthE, borderHeightE);
  }
  if (region.area() == 0) {
    sourceE = image;
  } else {
    sourceE.copy(image, region);
  }
  sourceE.exactSize(false);  // halving shrinks it in place
  scaleE = minScaleE;
  scaleLimitE = std::min(static_cast<float>(sourceE.width()) / (patchWidthE + 1),
                         static_cast<float>(sourceE.height()) / (patchHeightE + 1));
  if (maxScaleE >= 0) scaleLimitE = std::min(scaleLimitE, maxScaleE);
  halvingsE = 0;
  prepareScale();
  reset();
}

void vpf_SatScanner::prepareScale() const {
  while (scaleE > std::ldexp(1.0f, halvingsE + 1)) {
    vbf_halveImage(sourceE);
    ++halvingsE;
  }
  createWorkImage();
  satE.sizeForOverwrite(entryCount(int64_t{workWidthE + 1} * (workHeightE + 1), sizeof(uint32_t)));
  squareSatE.sizeForOverwrite(satE.size());
  vpf_integralImages(workE.data(), workWidthE, workHeightE, satE.data(), squareSatE.data());
}

// Scales above each power of two resample the picture halved that often, so that the bilinear
// step stays within (1, 2] and every source pixel counts. Each sample has a source pixel to its
// right and below, so at scale 1, a step of one pixel, the picture's last column and row are left
// out.
void vpf_SatScanner::createWorkImage() const {
  if (borderHeightE > 31) {
    throw ert_Error("%s:\n borderHeightE >= 32", "void vpf_SatScanner::createWorkImage() const");
  }
  const auto step = static_cast<uint32_t>(double{scaleE} / std::ldexp(1.0, halvingsE) * 65536.0);
  const int32_t width = vbf_resampledSize(sourceE.width(), step);
  const int32_t height = vbf_resampledSize(sourceE.height(), step);
  workWidthE = width + 2 * borderWidthE;
  workHeightE = height + 2 * borderHeightE;
  workE.sizeForOverwrite(entryCount(int64_t{workWidthE} * workHeightE, sizeof(uint8_t)));
  workE.fill(128);
  vbf_resample(sourceE, step, width, height,
               workE.data() + int64_t{borderHeightE} * workWidthE + borderWidthE, workWidthE,
               rowBufferE);
}

// The walk stops one position short of the last column and row, and goTo one short of the last
// row only; roll estimation and the detectors' block visits rely on both.
int32_t vpf_SatScanner::windowCount() const {
  return std::max(0, workWidthE - patchWidthE) * std::max(0, workHeightE - patchHeightE);
}

bool vpf_SatScanner::next(int32_t step) const {
  if (xE + step < workWidthE - patchWidthE) {
    xE += step;
    return true;
  }
  if (yE + step < workHeightE - patchHeightE) {
    yE += step;
    xE = 0;
    return true;
  }
  return false;
}

bool vpf_SatScanner::goTo(int32_t x, int32_t y) const {
  if (x < 0 || x > workWidthE - patchWidthE || y < 0 || y >= workHeightE - patchHeightE) {
    return false;
  }
  xE = x;
  yE = y;
  return true;
}

void vpf_SatScanner::windowSums(int32_t x, int32_t y, uint32_t& sum, uint32_t& squares) const {
  const int32_t s = stride();
  const int64_t p = int64_t{y} * s + x;
  const int64_t down = int64_t{patchHeightE} * s;
  sum = satE[p] - satE[p + patchWidthE] - satE[p + down] + satE[p + down + patchWidthE];
  squares = squareSatE[p] - squareSatE[p + patchWidthE] - squareSatE[p + down] +
            squareSatE[p + down + patchWidthE];
}

float vpf_SatScanner::windowInvDev(float contrastLimit) const {
  uint32_t sum = 0;
  uint32_t squares = 0;
  windowSums(xE, yE, sum, squares);
  const auto count = static_cast<float>(patchWidthE * patchHeightE);
  const auto s = static_cast<float>(sum);
  const float variance = static_cast<float>(squares) * count - s * s;
  if (!(variance > contrastLimit)) return -1;
  return static_cast<float>(count / std::sqrt(static_cast<double>(variance)));
}

float vpf_SatScanner::activityAt(const vpf_Feature& feature, float invDev) const {
  return feature.activity(satE.data() + int64_t{yE} * stride() + xE, stride(), invDev);
}

float vpf_SatScanner::evaluate(const vpf_Feature& feature, float contrastLimit) const {
  const float invDev = windowInvDev(contrastLimit);
  return invDev < 0 ? -1 : activityAt(feature, invDev);
}

ets_Float3DVec vpf_SatScanner::uls() const {
  return ets_Float3DVec(static_cast<float>(xE - borderWidthE) * scaleE,
                        static_cast<float>(yE - borderHeightE) * scaleE, scaleE);
}

void vpf_SatScanner::workPosition(const ets_Float3DVec& uls, int32_t& x, int32_t& y) const {
  x = borderWidthE + static_cast<int32_t>(std::lround(uls.x / scaleE));
  y = borderHeightE + static_cast<int32_t>(std::lround(uls.y / scaleE));
}

bool vpf_SatScanner::goTo(const ets_Float3DVec& uls) const {
  // A scale beyond the limit is not reached: the position is not looked up at the scale the
  // scanner stayed at, where it would be another window.
  if (uls.z != scaleE && !goToScale(uls.z)) return false;
  return goTo(borderWidthE + static_cast<int32_t>(std::lround(uls.x / uls.z)),
              borderHeightE + static_cast<int32_t>(std::lround(uls.y / uls.z)));
}

bool vpf_SatScanner::nextScale() const {
  const float scale = scaleE * scaleStepE;
  if (scale >= scaleLimitE) return false;
  // A step of 1 or less (or not a number) would prepare the same scale for ever.
  if (!(scale > scaleE)) {
    throw ert_Error("%s:\nscale step %f does not enlarge scale %f",
                    "bool vpf_SatScanner::nextScale() const", double{scaleStepE}, double{scaleE});
  }
  scaleE = scale;
  prepareScale();
  reset();
  return true;
}

bool vpf_SatScanner::goToScale(float scale) const {
  if (scale == scaleE) return true;
  if (scale < scaleE) {
    throw ert_Error("%s:\nscaleA < scaleE: This function can only handle increasing scales",
                    "void goToScale( float scaleA ) const");
  }
  if (scale > scaleLimitE) return false;
  scaleE = scale;
  prepareScale();
  reset();
  return true;
}

float vpf_SatScanner::angDeg(const vpf_RollEstimator& estimator, int32_t x, int32_t y,
                             float rollMid, float rollRange, float* bestActivity) const {
  // Negative positions are refused too: one would read before the integral image.
  if (x < 0 || y < 0 || x > workWidthE - patchWidthE || y > workHeightE - patchHeightE) {
    throw ert_Error("%s:\nxA (%i) or yA (%i) out of range",
                    "float vpf_SatScanner::angDeg( const vpf_RollEstimator& estimatorA, int32 xA, "
                    "int32 yA, float rollMidDegA, float rollRangeDegA )",
                    x, y);
  }
  uint32_t sum = 0;
  uint32_t squares = 0;
  windowSums(x, y, sum, squares);
  const auto inverseCount = static_cast<float>(1.0 / (patchWidthE * patchHeightE));
  const float mean = static_cast<float>(sum) * inverseCount;
  const float variance = static_cast<float>(squares) * inverseCount - mean * mean;
  const double root = std::sqrt(static_cast<double>(variance));
  const float invDev = root > 0 ? static_cast<float>(1 / root) : 0.0f;
  return estimator.estimate(satE.data() + int64_t{y} * stride() + x, stride(), invDev, rollMid,
                            rollRange, bestActivity);
}

void vpf_SatScanner::releaseBuffers() {
  sourceE.clear();
  workE.release();
  satE.release();
  squareSatE.release();
  rowBufferE.release();
  workWidthE = workHeightE = 0;
}

}  // namespace pictor
