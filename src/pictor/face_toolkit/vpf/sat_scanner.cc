#include "pictor/face_toolkit/vpf/sat_scanner.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vpf/feature.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"

namespace pictor {

void vpf_centredTaps(int32_t sourceSize, int32_t targetSize, std::vector<vpf_ResizeTap>& taps) {
  taps.resize(static_cast<size_t>(std::max(targetSize, 0)));
  const double ratio = static_cast<double>(sourceSize) / targetSize;
  for (int32_t i = 0; i < targetSize; ++i) {
    const double position = (i + 0.5) * ratio - 0.5;
    auto first = static_cast<int32_t>(std::floor(position));
    double fraction = position - first;
    if (first < 0) {
      first = 0;
      fraction = 0;
    }
    if (first >= sourceSize - 1) {
      first = sourceSize - 1;
      fraction = 0;
    }
    const auto second = static_cast<uint16_t>(std::lround(fraction * vpf_kResizeWeightOne));
    taps[i] = {first, std::min(first + 1, sourceSize - 1),
               static_cast<uint16_t>(vpf_kResizeWeightOne - second), second};
  }
}

void vpf_resizeCentred(const eim_ByteImage& source, int32_t width, int32_t height, uint8_t* target,
                       int32_t targetStride, vpf_ResizeBuffers& buffers) {
  vpf_centredTaps(source.width(), width, buffers.columns);
  vpf_centredTaps(source.height(), height, buffers.rows);
  buffers.upper.resize(static_cast<size_t>(std::max(width, 0)));
  buffers.lower.resize(buffers.upper.size());
  // Each weight is at most 256, so a row sample (8 fraction bits) fits 16 bits and a pixel
  // (16 fraction bits) 24; the pixel rounds half up.
  const auto alongRow = [&](const uint8_t* row, uint16_t* out) {
    for (int32_t i = 0; i < width; ++i) {
      const vpf_ResizeTap& tap = buffers.columns[i];
      out[i] = static_cast<uint16_t>(tap.firstWeight * row[tap.first] +
                                     tap.secondWeight * row[tap.second]);
    }
  };
  // The source rows that `upper` and `lower` hold resampled along the row: target rows step
  // down the source, so each source row is resampled once and kept while the next rows need it.
  int32_t upperRow = -1;
  int32_t lowerRow = -1;
  constexpr uint32_t kHalf = vpf_kResizeWeightOne * vpf_kResizeWeightOne / 2;
  constexpr int kShift = 16;
  for (int32_t j = 0; j < height; ++j) {
    const vpf_ResizeTap& tap = buffers.rows[j];
    if (tap.first != upperRow) {
      if (tap.first == lowerRow) {
        std::swap(buffers.upper, buffers.lower);
        std::swap(upperRow, lowerRow);
      } else {
        alongRow(source.row(tap.first), buffers.upper.data());
        upperRow = tap.first;
      }
    }
    if (tap.second != lowerRow) {
      if (tap.second == upperRow) {
        std::copy(buffers.upper.begin(), buffers.upper.end(), buffers.lower.begin());
      } else {
        alongRow(source.row(tap.second), buffers.lower.data());
      }
      lowerRow = tap.second;
    }
    uint8_t* out = target + int64_t{j} * targetStride;
    const uint16_t* upper = buffers.upper.data();
    const uint16_t* lower = buffers.lower.data();
    const uint32_t firstWeight = tap.firstWeight;
    const uint32_t secondWeight = tap.secondWeight;
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t sum = firstWeight * upper[i] + secondWeight * lower[i];
      out[i] = static_cast<uint8_t>((sum + kHalf) >> kShift);
    }
  }
}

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
  if (!(minScaleE >= 1.0f)) {
    throw ert_Error("%s:\nminScaleE == %f < 1.0 is not allowed", kSignature, double{minScaleE});
  }
  if (patchWidthE < 1 || patchHeightE < 1 || patchWidthE > vbf_kMaxWindowSide ||
      patchHeightE > vbf_kMaxWindowSide || borderWidthE < 0 || borderHeightE < 0 ||
      borderWidthE > patchWidthE) {
    throw ert_Error("%s:\npatch size %i x %i or border %i x %i is not allowed", kSignature,
                    patchWidthE, patchHeightE, borderWidthE, borderHeightE);
  }
  // An inset that leaves no inner area would normalise by the deviation of no pixels at all (or,
  // doubled past the integer range, by pixels far outside the image).
  if (!vpf_insetLeavesInnerArea(devInsetE, patchWidthE, patchHeightE)) {
    throw ert_Error("%s:\ndeviation inset %i leaves no inner area of a %i x %i patch", kSignature,
                    devInsetE, patchWidthE, patchHeightE);
  }
  if (region.area() == 0) {
    sourceE = image;
  } else {
    sourceE.copy(image, region);
  }
  scaleE = minScaleE;
  scaleLimitE = std::min(static_cast<float>(sourceE.width()) / (patchWidthE + 1),
                         static_cast<float>(sourceE.height()) / (patchHeightE + 1));
  if (maxScaleE >= 0) scaleLimitE = std::min(scaleLimitE, maxScaleE);
  if (vbf_tooManyScales(minScaleE, scaleLimitE, scaleStepE)) {
    throw ert_Error("%s:\nscale step %f gives more than %i scales", kSignature, double{scaleStepE},
                    vbf_kMaxScales);
  }
  prepareScale();
  reset();
}

void vpf_SatScanner::prepareScale() const {
  createWorkImage();
  satE.resize(static_cast<size_t>(workWidthE + 1) * (workHeightE + 1));
  squareSatE.resize(satE.size());
  vpf_integralImages(workE.data(), workWidthE, workHeightE, satE.data(), squareSatE.data());
}

// Every scale is resized from the whole picture, pixel centres aligned, as the trained cascades'
// own detector resizes it, so that a cascade converted from it is evaluated on the same pixels,
// and a picture turned by a quarter on the same pixels turned. Halving the picture first and
// sampling the halved copy from its corner smoothed the scales just above each power of two and
// shifted the samples towards the corner: with the same cascade, faces that it accepts in few
// windows fell below the hit limit, 1 to 4 of a hundred face crops more than the trained tool
// missed, and differently at each quarter turn.
void vpf_SatScanner::createWorkImage() const {
  if (borderHeightE > 31) {
    throw ert_Error("%s:\n borderHeightE >= 32", "void vpf_SatScanner::createWorkImage() const");
  }
  const int32_t width = vpf_scaledSize(sourceE.width(), scaleE);
  const int32_t height = vpf_scaledSize(sourceE.height(), scaleE);
  workWidthE = width + 2 * borderWidthE;
  workHeightE = height + 2 * borderHeightE;
  workE.assign(static_cast<size_t>(workWidthE) * workHeightE, 128);
  vpf_resizeCentred(sourceE, width, height,
                    workE.data() + int64_t{borderHeightE} * workWidthE + borderWidthE, workWidthE,
                    resizeE);
}

// Every window that fits is scanned, the one flush with the last column and row too: without it
// a face at the right or bottom edge of a picture is missed where the same face turned to the left
// or top edge is found.
int32_t vpf_SatScanner::windowCount() const {
  return std::max(0, workWidthE - patchWidthE + 1) * std::max(0, workHeightE - patchHeightE + 1);
}

bool vpf_SatScanner::next(int32_t step) const {
  if (xE + step <= workWidthE - patchWidthE) {
    xE += step;
    return true;
  }
  if (yE + step <= workHeightE - patchHeightE) {
    yE += step;
    xE = 0;
    return true;
  }
  return false;
}

bool vpf_SatScanner::goTo(int32_t x, int32_t y) const {
  if (x < 0 || x > workWidthE - patchWidthE || y < 0 || y > workHeightE - patchHeightE) {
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

void vpf_SatScanner::normalisingSums(int32_t x, int32_t y, uint32_t& sum, uint32_t& squares) const {
  const int64_t p = int64_t{y + devInsetE} * stride() + x + devInsetE;
  const int32_t width = patchWidthE - 2 * devInsetE;
  const int64_t down = int64_t{patchHeightE - 2 * devInsetE} * stride();
  sum = satE[p] - satE[p + width] - satE[p + down] + satE[p + down + width];
  squares =
      squareSatE[p] - squareSatE[p + width] - squareSatE[p + down] + squareSatE[p + down + width];
}

float vpf_SatScanner::windowInvDev(float contrastLimit) const {
  uint32_t sum = 0;
  uint32_t squares = 0;
  normalisingSums(xE, yE, sum, squares);
  const auto count = static_cast<float>(normalisedArea());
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
  if (uls.z != scaleE && !goToScale(uls.z)) return false;
  return goTo(borderWidthE + static_cast<int32_t>(std::lround(uls.x / uls.z)),
              borderHeightE + static_cast<int32_t>(std::lround(uls.y / uls.z)));
}

bool vpf_SatScanner::nextScale() const {
  const float scale = scaleE * scaleStepE;
  if (scale >= scaleLimitE) return false;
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
  normalisingSums(x, y, sum, squares);
  const auto inverseCount = static_cast<float>(1.0 / normalisedArea());
  const float mean = static_cast<float>(sum) * inverseCount;
  const float variance = static_cast<float>(squares) * inverseCount - mean * mean;
  const double root = std::sqrt(static_cast<double>(variance));
  const float invDev = root > 0 ? static_cast<float>(1 / root) : 0.0f;
  return estimator.estimate(satE.data() + int64_t{y} * stride() + x, stride(), invDev, rollMid,
                            rollRange, bestActivity);
}

void vpf_SatScanner::releaseBuffers() {
  sourceE.clear();
  workE = {};
  satE = {};
  squareSatE = {};
  resizeE = {};
  workWidthE = workHeightE = 0;
}

}  // namespace pictor
