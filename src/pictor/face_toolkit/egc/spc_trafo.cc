#include "pictor/face_toolkit/egc/spc_trafo.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egc/unstreamable.h"

namespace pictor {
namespace {

// A kernel moves up a level while its doubled wave vector stays within 1.0001 (pi/2)^2. Held as a
// float, the bound still decides every float square as the double bound does: no float lies
// between the two.
constexpr float kLevelLimit = 2.4676478403823667f;
constexpr double kNegligible = 1e-20;
// Share of the kernel's Gaussian width that it covers per unit of precision.
constexpr double kExtent = 0.77;
// n^2 * Q stays within 2^23, so n^2 bytes times kernel units fit 31 bits.
constexpr int32_t kQuantisationBudget = 8388608;
constexpr float kMaxUnit = 32767;
constexpr double kUnitsPerRadian = 10430.378350470453;

int32_t wrap(int32_t value, int32_t period) {
  const int32_t rest = value % period;
  return rest < 0 ? rest + period : rest;
}

ebs_Complex times(const ebs_Complex& a, const ebs_Complex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

ebs_Complex unit(float angle) {
  return {static_cast<float>(std::cos(static_cast<double>(angle))),
          static_cast<float>(std::sin(static_cast<double>(angle)))};
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(egc_SpcKernel);

void egc_SpcKernel::describe(ebs_Schema<Self>& s) {
  egc_refuseStreams(s, "esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const",
                    "esm_InStream& egc_SpcKernel::read( esm_InStream& )");
}

bool egc_SpcKernel::equals(const ebs_Object& other) const {
  const auto* kernel = ebs_cast<egc_SpcKernel>(&other);
  return kernel && kE == kernel->kE && sigmaE == kernel->sigmaE &&
         precisionE == kernel->precisionE && scaleE == kernel->scaleE &&
         imageWidthE == kernel->imageWidthE && levelE == kernel->levelE &&
         maxLevelE == kernel->maxLevelE;
}

void egc_SpcKernel::clear() {
  realE.clear();
  imagE.clear();
  xPhaseArrE.release();
  yPhaseArrE.release();
  sigmaE = precisionE = scaleE = 0;
  imageWidthE = levelE = maxLevelE = 0;
}

void egc_SpcKernel::create(const ets_Float2DVec& k, float sigma, float precision,
                           int32_t imageWidth, int32_t maxLevel) {
  // The same arguments keep the kernel, unless it has no samples.
  const bool unchanged = imageWidth == imageWidthE && maxLevel == maxLevelE && sigma == sigmaE &&
                         precision == precisionE && k == kE && realE.width() > 0;
  if (unchanged) return;
  kE = k;
  sigmaE = sigma;
  precisionE = precision;
  imageWidthE = imageWidth;
  maxLevelE = maxLevel;
  // The samples of the arguments before go now: a create that throws below has stored its
  // arguments already, and a retry with them must fail again rather than keep the old kernel.
  realE.clear();
  imagE.clear();

  ets_Float2DVec kLevel = k;
  levelE = 0;
  while (levelE < maxLevel) {
    const ets_Float2DVec doubled(2 * kLevel.x, 2 * kLevel.y);
    if (doubled.x * doubled.x + doubled.y * doubled.y > kLevelLimit) break;
    kLevel = doubled;
    ++levelE;
  }
  const double k2 = kLevel.x * kLevel.x + kLevel.y * kLevel.y;
  const double s2 = sigma * sigma;
  if (std::fabs(s2) < kNegligible) {
    throw ert_RangeError(
        "void egc_SpcKernel::create( const ets_Float2DVec&, float sigmaA, float, int32, int32 ): "
        "sigma^2 = 0 (approx)");
  }
  if (std::fabs(k2) < kNegligible) {
    throw ert_RangeError(
        "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, int32 ): k^2 = 0 "
        "(approx)");
  }
  if (imageWidth < 1) {
    throw ert_RangeError(
        "void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32 imageWidthA, int32 "
        "): improper value of imageWidthA: %d",
        imageWidth);
  }

  // An odd size that covers the Gaussian and stays below the level's width.
  const int32_t levelWidth = imageWidth >> std::min(levelE, 31);
  const double spread = std::sqrt(2 * s2 / k2);
  // Kept in double until it is known to fit: a stored bank may ask for any precision.
  const double wanted = std::trunc(precision * kExtent * spread) + 1;
  int32_t n = wanted < levelWidth ? base::SaturatingCast<int32_t>(wanted) : levelWidth - 1;
  if (n % 2 == 0) ++n;
  // A kernel has at least its centre sample: on a level narrower than one pixel n would be -1.
  n = std::max(n, 1);
  const int32_t r = (n - 1) / 2;

  // Column 0 holds x = +r, so that the dot product with the image section is a correlation with
  // e^(-i k p) in the y-up frame.
  eim_ComplexImage samples;
  samples.size(n, n);
  float sumRe = 0;
  float sumIm = 0;
  const double amplitude = k2 / s2;
  const double decay = k2 / (2 * s2);
  for (int32_t row = 0; row < n; ++row) {
    const int32_t y = row - r;
    for (int32_t column = 0; column < n; ++column) {
      const int32_t x = r - column;
      const double a = amplitude * std::exp(-decay * (x * x + y * y));
      // The angle in single precision, its cosine and sine and the products in double.
      const double phi = y * kLevel.y + x * kLevel.x;
      ebs_Complex& sample = samples.at(column, row);
      sample =
          ebs_Complex(static_cast<float>(a * std::cos(phi)), static_cast<float>(a * std::sin(phi)));
      sumRe += sample.re;
      sumIm += sample.im;
    }
  }
  const float area = static_cast<float>(n * n);
  const float meanRe = sumRe / area;
  const float meanIm = sumIm / area;
  for (int32_t i = 0; i < n * n; ++i) {
    samples.data()[i].re -= meanRe;
    samples.data()[i].im -= meanIm;
  }

  const float unitsAtCentre = std::min(static_cast<float>(kQuantisationBudget / (n * n)), kMaxUnit);
  scaleE = samples.at(r, r).re / unitsAtCentre;
  realE.import(samples, ebs_CMPL_REAL, -kMaxUnit * scaleE, kMaxUnit * scaleE);
  imagE.import(samples, ebs_CMPL_IMAG, -kMaxUnit * scaleE, kMaxUnit * scaleE);

  // The phase of a point inside a cell of the level, relative to the cell's centre c.
  const int32_t m = 1 << std::min(levelE, 30);
  const float c = (m - 1) / 2.f;
  xPhaseArrE.size(m);
  yPhaseArrE.size(m);
  const ebs_Complex xStep = unit(k.x);
  const ebs_Complex yStep = unit(-k.y);
  ebs_Complex xPhase = unit(-(k.x * c));
  ebs_Complex yPhase = unit(k.y * c);
  for (int32_t j = 0; j < m; ++j) {
    xPhaseArrE[j] = xPhase;
    yPhaseArrE[j] = yPhase;
    xPhase = times(xPhase, xStep);
    yPhase = times(yPhase, yStep);
  }
}

EBS_DEFINE_CLASS(egc_SpcTrafo);

void egc_SpcTrafo::describe(ebs_Schema<Self>& s) {
  // Copies carry the kernels with their samples, and the bank in the jet, so that they work.
  s.copied(&Self::imageWidthE);
  s.copied(&Self::kernelsE);
  s.copied(&Self::jetE);
  // The receiver's cache rows stay, but forget their positions: they hold responses of the kernels
  // it had before, which a position seen again would otherwise answer with.
  s.afterAssign([](Self& self) { self.resetCache(); });
  s.tightConvertText();
  egc_refuseStreams(s, "esm_OutStream& egc_SpcTrafo::write( esm_OutStream& ) const",
                    "esm_InStream& egc_SpcTrafo::read( esm_InStream& )");
}

bool egc_SpcTrafo::equals(const ebs_Object& other) const {
  const auto* trafo = ebs_cast<egc_SpcTrafo>(&other);
  return trafo && trafo->imageWidthE == imageWidthE;
}

void egc_SpcTrafo::clear() {
  kernelsE.clear();
  clearCache();
}

void egc_SpcTrafo::init(const egc_GaborParam& gaborParam, int32_t imageWidth, int32_t maxLevel) {
  imageWidthE = imageWidth;
  kernelsE.resize(gaborParam.size());
  for (int32_t i = 0; i < gaborParam.size(); ++i) {
    kernelsE[i].create(gaborParam.kArr()[i], gaborParam.sigmaArr()[i], gaborParam.precisionArr()[i],
                       imageWidth, maxLevel);
  }
  jetE.gaborParam(gaborParam);
  jetE.size(gaborParam.size());
  resetCache();
}

void egc_SpcTrafo::cacheRows(int32_t rows) {
  if (rows < 0)
    throw ert_RangeError("void egc_SpcTrafo::cacheRows( int32 rowsA ): rowsA = %i", rows);
  cachedPositionsE.assign(rows, ets_Int2DVecArr());
  cachedResponsesE.assign(rows, ebs_ComplexArr());
}

void egc_SpcTrafo::resetCache() {
  for (ets_Int2DVecArr& positions : cachedPositionsE) {
    std::fill(positions.begin(), positions.end(), ets_Int2DVec(-1, -1));
  }
}

void egc_SpcTrafo::clearCache() {
  imageWidthE = 0;
  cachedPositionsE.clear();
  cachedResponsesE.clear();
}

void egc_SpcTrafo::copyImageSection(const eim_Image& levelImage, int32_t x, int32_t y, int32_t w,
                                    int32_t h) {
  if (w > levelImage.width() || h > levelImage.height()) {
    throw ert_Error("egc_SpcTrafo::copyImageSection(): dstImage must not be larger than srcImage");
  }
  // The kernels are weighed against 8-bit pixels; another image type would be read as bytes.
  const auto* bytes = ebs_cast<eim_ByteImage>(&levelImage);
  if (!bytes) {
    throw ert_Error("egc_SpcTrafo::copyImageSection(): srcImage is '%s', not a byte image",
                    levelImage.className());
  }
  // The image is periodic: columns and rows continue from 0 behind the last.
  sectionE.size(w, h);
  const int32_t width = bytes->width();
  const int32_t height = bytes->height();
  for (int32_t row = 0; row < h; ++row) {
    const uint8_t* from = bytes->row(wrap(y + row, height));
    int16_t* to = sectionE.row(row);
    int32_t column = wrap(x, width);
    for (int32_t i = 0; i < w; ++i) {
      to[i] = from[column];
      if (++column == width) column = 0;
    }
  }
}

const egc_APhCue& egc_SpcTrafo::jet(float x, float y, const eim_PyramidalImage& pyramid,
                                    int32_t cacheRow) {
  partialJet(x, y, pyramid, 0, kernelCount(), cacheRow);
  const float squares = jetE.absSquareSum();
  if (squares > 0) {
    const auto factor = static_cast<float>(1 / std::sqrt(static_cast<double>(squares)));
    for (int32_t i = 0; i < jetE.size(); ++i) jetE[i].abs *= factor;
  }
  return jetE;
}

const egc_APhCue& egc_SpcTrafo::partialJet(float x, float y, const eim_PyramidalImage& pyramid,
                                           int32_t first, int32_t count, int32_t cacheRow) {
  if (first < 0 || count < 0 || first > kernelCount() - count) {
    throw ert_RangeError(
        "const egc_APhCue& egc_SpcTrafo::partialJet( ... ): wavelets [ %i, %i ) are outside "
        "[ 0, %i )",
        first, first + count, kernelCount());
  }
  if (cacheRow < -1 || cacheRow >= cacheRows()) {
    throw ert_RangeError("egc_SpcTrafo: cache row %i is outside [ -1, %i )", cacheRow, cacheRows());
  }
  // Halves go to the even integer; positions are 16-bit.
  const auto xi = static_cast<int16_t>(std::lrint(x));
  const auto yi = static_cast<int16_t>(std::lrint(y));
  compute(xi, yi, pyramid, first, count, cacheRow);
  shiftPhases(x - xi, y - yi, first, count);
  return jetE;
}

void egc_SpcTrafo::compute(int32_t x, int32_t y, const eim_PyramidalImage& pyramid, int32_t first,
                           int32_t count, int32_t cacheRow) {
  const int32_t width = pyramid.width();
  const int32_t height = pyramid.height();
  // Positions wrap modulo the size, which an empty pyramid does not have.
  if (width <= 0 || height <= 0) {
    throw ert_Error("const egc_APhCue& egc_SpcTrafo::jet( ... ): the pyramid is empty");
  }
  x = wrap(x, width);
  y = wrap(y, height);
  heldE = Section();
  for (int32_t i = 0; i < first; ++i) jetE[i] = ebs_AbsPhase();
  for (int32_t i = first; i < first + count; ++i) {
    const egc_SpcKernel& kernel = kernelsE[i];
    const int32_t level = kernel.level();
    const int32_t n = kernel.kernelSize();
    // A level narrower than one pixel still has one column and row to wrap into.
    const int32_t px = wrap((x >> level) - n / 2, std::max(width >> level, 1));
    const int32_t py = wrap((y >> level) - n / 2, std::max(height >> level, 1));
    ebs_Complex value = response(i, px, py, pyramid, cacheRow);
    // From the centre of the level's cell to the point inside it.
    const int32_t cell = (1 << level) - 1;
    value = times(times(value, kernel.xPhaseArr()[x & cell]), kernel.yPhaseArr()[y & cell]);
    const double re = value.re;
    const double im = value.im;
    jetE[i] = ebs_AbsPhase(static_cast<float>(std::sqrt(re * re + im * im)), ebs_Phase(value));
  }
  for (int32_t i = first + count; i < kernelCount(); ++i) jetE[i] = ebs_AbsPhase();
}

ebs_Complex egc_SpcTrafo::response(int32_t kernel, int32_t px, int32_t py,
                                   const eim_PyramidalImage& pyramid, int32_t cacheRow) {
  ets_Int2DVec* cachedPosition = nullptr;
  ebs_Complex* cachedResponse = nullptr;
  if (cacheRow >= 0) {
    ets_Int2DVecArr& positions = cachedPositionsE[cacheRow];
    ebs_ComplexArr& responses = cachedResponsesE[cacheRow];
    if (positions.size() != kernelCount()) {
      positions.size(kernelCount());
      responses.size(kernelCount());
      std::fill(positions.begin(), positions.end(), ets_Int2DVec(-1, -1));
    }
    cachedPosition = &positions[kernel];
    cachedResponse = &responses[kernel];
    if (cachedPosition->x == px && cachedPosition->y == py) return *cachedResponse;
  }
  const egc_SpcKernel& spcKernel = kernelsE[kernel];
  const int32_t n = spcKernel.kernelSize();
  const Section wanted{px, py, n, spcKernel.level()};
  if (!(heldE == wanted)) {
    copyImageSection(pyramid.image(spcKernel.level()), px, py, n, n);
    heldE = wanted;
  }
  const int32_t re = ebs_dotProduct(sectionE.data(), spcKernel.realKernel().data(), n * n);
  const int32_t im = ebs_dotProduct(sectionE.data(), spcKernel.imagKernel().data(), n * n);
  const ebs_Complex value(static_cast<float>(re) * spcKernel.scale(),
                          static_cast<float>(im) * spcKernel.scale());
  // The position is kept with its response only: after a section that could not be copied, the
  // same position is tried again rather than taken from the cache.
  if (cachedPosition) {
    *cachedPosition = ets_Int2DVec(px, py);
    *cachedResponse = value;
  }
  return value;
}

void egc_SpcTrafo::shiftPhases(float dx, float dy, int32_t first, int32_t count) {
  if (dx == 0 && dy == 0) return;
  const ets_Float2DVec* k = jetE.gaborParam().kArr().data();
  for (int32_t i = first; i < first + count; ++i) {
    const float shift = dx * k[i].x - dy * k[i].y;
    const auto units = static_cast<int32_t>(std::lrint(shift * kUnitsPerRadian));
    jetE[i].phase = ebs_Phase(jetE[i].phase.angle + units);
  }
}

}  // namespace pictor
