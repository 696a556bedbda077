#include "pictor/face_toolkit/vbf/scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ert/format.h"

namespace pictor {
namespace {

constexpr const char* kGoToScale = "void goToScale( float scaleA ) const";

// A value rounded to nearest, kept as a 16-bit signed number.
int32_t roundedShort(float value) { return static_cast<int16_t>(std::lround(value)); }

// The boxes of a bit parameter: the outer one larger than the inner one, and the inner one a pixel
// at least, since a negative one has no pixels to compare with the outer one.
void checkRadii(const vbf_BitParam& param, const char* signature) {
  if (param.outerRadiusE <= param.innerRadiusE) {
    throw ert_Error("%s:\n outer radius <= inner radius", signature);
  }
  if (param.innerRadiusE < 0) throw ert_Error("%s:\n inner radius < 0", signature);
}

// The 16.16 step between the samples of a scale, `scale` / 2^`level` of the working image; a step
// that rounds to 0 or passes 32 bits would divide by zero or wrap.
uint32_t residualStep(float scale, int32_t level, const char* signature) {
  const float residual = scale / std::ldexp(1.0f, level);
  if (!(residual * 65536.0f >= 1.0f) || residual * 65536.0f >= 4294967296.0f) {
    throw ert_Error("%s:\n scale %g cannot be scanned", signature, scale);
  }
  return static_cast<uint32_t>(residual * 65536.0f);
}

// The image resampled with `step` must give more samples than the outer box is wide, counted
// before the last one is dropped.
void checkOuterBoxFits(const eim_ByteImage& image, uint32_t step, int32_t outerRadius,
                       const char* signature) {
  const int64_t outerSide = 2 * int64_t{outerRadius} + 1;
  const uint64_t spanX = uint64_t{static_cast<uint32_t>(image.width())} << 16;
  const uint64_t spanY = uint64_t{static_cast<uint32_t>(image.height())} << 16;
  if (static_cast<int64_t>(spanX / step) <= outerSide ||
      static_cast<int64_t>(spanY / step) <= outerSide) {
    throw ert_Error("%s:\n scaled image is too small", signature);
  }
}

}  // namespace

EBS_DEFINE_CLASS(vbf_Scanner);

void vbf_Scanner::describe(ebs_Schema<Self>& s) { describeFields(s, 103); }

std::string vbf_BitScanner::signature(const char* form) const {
  return ert_format(form, scannerName());
}

void vbf_BitScanner::init(const eim_ByteImage& image, const vbf_BitParam& bitParam) const {
  // A window taller than the 32 rows of a column word would have features shift past the word,
  // an empty one has no positions to count, and one wider than the int16 positions would be
  // placed at wrapped corners; each is refused before anything is built.
  if (patchWidthE < 1 || patchHeightE < 1 || patchWidthE > vbf_kMaxWindowSide ||
      patchHeightE > 32) {
    throw ert_Error(
        "%s:\nthe window of %i x %i does not fit the column words of 32 rows",
        signature(
            "void %s::init( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const")
            .c_str(),
        patchWidthE, patchHeightE);
  }
  // A negative border would place the picture before the bit image's first column or row; one
  // wider than both the window and the picture would make the bit image mostly border.
  if (borderWidthE < 0 || borderHeightE < 0 ||
      !vbf_borderFits(borderWidthE, patchWidthE, image.width())) {
    throw ert_Error(
        "%s:\nborder %i x %i is negative or wider than the window and the picture",
        signature(
            "void %s::init( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const")
            .c_str(),
        borderWidthE, borderHeightE);
  }
  if (preFilterE) {
    vbf_preFilter(image, imageE);
  } else {
    imageE = image;
  }
  scaleE = minScaleE;
  bitParamE = bitParam;
  scaleLimitE = scaleLimit(image);
  levelE = 0;
  prepareScale();
}

float vbf_BitScanner::scaleLimit(const eim_ByteImage& image) const {
  const float widthLimit =
      static_cast<float>(image.width()) / static_cast<float>(std::max(patchWidthE + 1, minWidthE));
  const float heightLimit = static_cast<float>(image.height()) /
                            static_cast<float>(std::max(patchHeightE + 1, minHeightE));
  const float limit = std::min(widthLimit, heightLimit);
  return maxScaleE >= 0 && maxScaleE <= limit ? maxScaleE : limit;
}

void vbf_BitScanner::prepareScale() const {
  while (scaleE > std::ldexp(1.0f, levelE + 1)) {
    vbf_halveImage(imageE);
    ++levelE;
  }
  const std::string where = signature("void %s::createBitImage() const");
  const char* signature = where.c_str();
  if (borderHeightE >= 32) {
    throw ert_Error("%s:\n borderHeightE >= 32", this->signature(borderStep()).c_str());
  }
  // The radii and the size are checked before the framed image is built rather than after: a
  // scale that is refused leaves the framed image and bits of the scale before it, not a framed
  // image without bits.
  checkRadii(bitParamE, signature);

  const uint32_t step = residualStep(scaleE, levelE, signature);
  checkOuterBoxFits(imageE, step, bitParamE.outerRadiusE, signature);
  scaledWidthE = vbf_resampledSize(imageE.width(), step);
  scaledHeightE = vbf_resampledSize(imageE.height(), step);

  const int32_t bitWidth = scaledWidthE + 2 * borderWidthE;
  const int32_t bitHeight = scaledHeightE + 2 * borderHeightE;
  framedE.size(bitWidth, bitHeight);
  framedE.fill(0);
  vbf_resample(imageE, step, scaledWidthE, scaledHeightE,
               framedE.data() + int64_t{borderHeightE} * bitWidth + borderWidthE, bitWidth,
               rowBufferE);
  buildBits();
}

void vbf_BitScanner::buildBits() const {
  const int32_t bitWidth = framedE.width();
  bitsE.size(bitWidth, framedE.height());
  vbf_setBits(framedE.data() + int64_t{borderHeightE} * bitWidth + borderWidthE, bitWidth,
              scaledWidthE, scaledHeightE, bitParamE, borderWidthE, borderHeightE, bitsE, ringE);
  windowE.assign(bitWidth, 0);
  regionE.set(0, 0, bitWidth, bitsE.height);
  start();
}

void vbf_BitScanner::setBitParam(const vbf_BitParam& bitParam) const {
  if (!bitParam.equals(bitParamE)) {
    const std::string where = signature("void %s::createBitImage() const");
    const char* signature = where.c_str();
    checkRadii(bitParam, signature);
    // A scale that could not be built is refused again, before its step divides.
    const uint32_t step = residualStep(scaleE, levelE, signature);
    checkOuterBoxFits(imageE, step, bitParam.outerRadiusE, signature);
    // The radii are checked before anything changes, so that a refused parameter leaves the
    // scale's bit image as it was rather than none. The scale's resampled picture is kept: only
    // its bits are built again, and with them the scan region becomes the whole bit image.
    bitParamE = bitParam;
    buildBits();
  }
  start();
}

int32_t vbf_BitScanner::windowCount() const {
  return std::max(0, regionE.x2() - regionE.x1() - patchWidthE) *
         std::max(0, regionE.y2() - regionE.y1() - patchHeightE);
}

void vbf_BitScanner::start() const {
  xE = regionE.x1();
  yE = regionE.y1();
  rebuildWindow(regionE.x1(), regionE.x2());
}

void vbf_BitScanner::rebuildWindow(int32_t fromColumn, int32_t toColumn) const {
  for (int32_t c = fromColumn; c < toColumn; ++c) windowE[c] = bitsE.windowWord(yE, c);
}

void vbf_BitScanner::moveWindowDown(int32_t step, int32_t fromColumn, int32_t toColumn) const {
  for (int32_t c = fromColumn; c < toColumn; ++c) {
    windowE[c] = bitsE.movedWindowWord(windowE[c], yE, step, c);
  }
}

bool vbf_BitScanner::next(int32_t step) const {
  if (xE + step < regionE.x2() - patchWidthE) {
    xE += step;
    return true;
  }
  if (yE + step >= regionE.y2() - patchHeightE) return false;
  yE += step;
  xE = regionE.x1();
  moveWindowDown(step, regionE.x1(), regionE.x2());
  return true;
}

bool vbf_BitScanner::goTo(int32_t x, int32_t y) const {
  const int32_t bitWidth = bitsE.width;
  if (regionE.x1() != 0 || regionE.y1() != 0 || regionE.x2() != bitWidth ||
      regionE.y2() != bitsE.height) {
    throw ert_Error("%s:\nThis function may not be used when a (sub-) scan region was specified",
                    signature("void %s::goTo( int32 xA, int32 yA ) const").c_str());
  }
  if (static_cast<uint32_t>(x) > static_cast<uint32_t>(bitWidth - patchWidthE) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(bitsE.height - patchHeightE)) {
    return false;
  }
  xE = x;
  if (y == yE) return true;
  if (y == yE + 1) {
    yE = y;
    moveWindowDown(1, 0, bitWidth);
  } else {
    yE = y;
    rebuildWindow(0, bitWidth);
  }
  return true;
}

bool vbf_BitScanner::goToIndex(int32_t index) const {
  const int32_t bitWidth = bitsE.width;
  // Before the first bit image there is no width to divide by and no window to go to; a negative
  // index gives a negative column or row, which goTo refuses as well.
  if (bitWidth <= 0 || index < 0) return false;
  return goTo(index % bitWidth, index / bitWidth);
}

int32_t vbf_BitScanner::positionIndex() const {
  return (yE - regionE.y1()) * (regionE.x2() - regionE.x1()) + (xE - regionE.x1());
}

ets_Float3DVec vbf_BitScanner::uls(int32_t index) const {
  // An empty region, before the first bit image, would divide by zero.
  const int32_t width = std::max(1, regionE.x2() - regionE.x1());
  const int32_t column = regionE.x1() + index % width;
  const int32_t row = regionE.y1() + index / width;
  return {static_cast<float>(column - borderWidthE) * scaleE,
          static_cast<float>(row - borderHeightE) * scaleE, scaleE};
}

int32_t vbf_BitScanner::positionIndexOf(const ets_Float2DVec& point) const {
  const int32_t column = borderWidthE + roundedShort(point.x / scaleE);
  const int32_t row = borderHeightE + roundedShort(point.y / scaleE);
  return (row - regionE.y1()) * (regionE.x2() - regionE.x1()) + (column - regionE.x1());
}

void vbf_BitScanner::setRegion(const ets_IntRect& region) const {
  regionE.set(std::max(0, region.x1()), std::max(0, region.y1()),
              std::min(region.x2(), bitsE.width), std::min(region.y2(), bitsE.height));
  start();
}

void vbf_BitScanner::setRegionAround(int32_t index, int32_t width, int32_t height) const {
  // Before the first bit image its width of 0 would divide by zero.
  const int32_t bitWidth = std::max(1, bitsE.width);
  const int32_t cx = index % bitWidth;
  const int32_t cy = index / bitWidth;
  regionE.set(std::max(0, cx - width / 2), std::max(0, cy - height / 2),
              std::min(bitsE.width, cx + width + patchWidthE - 1),
              std::min(bitsE.height, cy + height + patchHeightE - 1));
  start();
}

bool vbf_BitScanner::nextScale() const {
  const float scale = scaleE * scaleStepE;
  if (scale >= scaleLimitE) return false;
  if (!(scale > scaleE)) {
    // A step of 0, or a range of one scale, has nothing further to scan. Any other step that
    // does not enlarge the scale would scan the same scale, or ever smaller ones down to a step of
    // 0, without end: it is refused.
    if (scaleStepE == 0 || (maxScaleE >= 0 && scaleE >= maxScaleE)) return false;
    throw ert_Error("%s:\nthe scale step %g does not enlarge the scale %g",
                    signature("bool %s::nextScale() const").c_str(), scaleStepE, scaleE);
  }
  scaleE = scale;
  prepareScale();
  return true;
}

bool vbf_BitScanner::goToScale(float scale) const {
  if (scale == scaleE) return true;
  if (scale < scaleE) {
    throw ert_Error("%s:\nscaleA < scaleE: This function can only handle increasing scales",
                    kGoToScale);
  }
  if (scale > scaleLimitE) return false;
  scaleE = scale;
  prepareScale();
  return true;
}

int32_t vbf_BitScanner::removeOverlaps(float overlap, ebs_IntArr& indices,
                                       ebs_FloatArr& activities) const {
  int32_t n = indices.size();
  if (overlap >= 1.0f) return n;
  // Before the first bit image its width of 0 would divide by zero.
  const int32_t bitWidth = std::max(1, bitsE.width);
  // Saturated: a stored threshold far below 0 gives a share beyond int32, which the plain cast
  // leaves undefined; at the lowest limit every other window goes.
  const auto limit = base::SaturatingCast<int32_t>(overlap * static_cast<float>(patchWidthE) *
                                                   static_cast<float>(patchHeightE));
  for (int32_t i = 0; n - i > 1; ++i) {
    int32_t best = i;
    float bestActivity = -3.4028235e38f;
    for (int32_t j = i; j < n; ++j) {
      if (activities[j] > bestActivity) {
        bestActivity = activities[j];
        best = j;
      }
    }
    std::swap(indices[i], indices[best]);
    std::swap(activities[i], activities[best]);
    const int32_t xi = indices[i] % bitWidth;
    const int32_t yi = indices[i] / bitWidth;
    for (int32_t j = n - 1; j > i; --j) {
      const int32_t ow = std::max(0, patchWidthE - std::abs(xi - indices[j] % bitWidth));
      const int32_t oh = std::max(0, patchHeightE - std::abs(yi - indices[j] / bitWidth));
      if (ow * oh > limit) {
        --n;
        indices[j] = indices[n];
        activities[j] = activities[n];
      }
    }
  }
  indices.size(n, true);
  activities.size(n, true);
  return n;
}

}  // namespace pictor
