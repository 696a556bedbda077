#include "pictor/face_toolkit/vop/spectral_maps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

constexpr double kPi = 3.141592653589793;

// Scales the vector to the length 1 unless all its elements are 0.
void normalizeIfNonZero(ets_FloatVec& vec) {
  const float squares = ebs_dotProduct(vec.data(), vec.data(), vec.size());
  if (!(squares > 0)) return;
  const auto factor = static_cast<float>(1 / std::sqrt(double{squares}));
  for (float& value : vec) value *= factor;
}

}  // namespace

// ---- vop_Fd2AbsVecMap

void vop_Fd2AbsWork::map(int32_t width, float fMin, float fMax, const ets_FloatVec& in,
                         ets_FloatVec& out, const char* signature) {
  const int32_t n = in.size();
  int32_t w = width;
  int32_t h = 0;
  if (width == -1) {
    w = static_cast<int16_t>(std::lround(static_cast<float>(std::sqrt(double(n)))));
    h = w;
  } else if (width > 0) {
    h = n / width;
  }
  if (w <= 0 || int64_t{w} * h != n) {
    throw ert_Error("%s:\n%i values do not fill an image of width %i", signature, n, width);
  }
  imageE.size(w, h);
  std::copy(in.begin(), in.end(), imageE.data());
  // The fade takes its logistic's slope as (d - r0) 8 / (w / 2) in double, where this map's own
  // rule multiplies by 8 / (w / 2) rounded to float. The transform takes only widths that are
  // powers of two, for which that factor is a power of two too: both give the same bits.
  imageE.fadeToMean();
  fftE.forward(imageE, magnitudesE);

  // The lower half of the spectrum mirrors the upper one.
  const int32_t cx = w / 2;
  const int32_t cy = h / 2;
  const auto lo = static_cast<float>(fMin / kPi * cx);
  const auto hi = static_cast<float>(fMax / kPi * cx);
  resultE.reserve(w * cy);
  resultE.size(0);
  for (int32_t y = 0; y < cy; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float d = eim_centreDistance(x, y, cx, cy);
      if (lo <= d && d < hi) resultE.append(magnitudesE.at(x, y) * d);
    }
  }
  normalizeIfNonZero(resultE);
  out = resultE;
}

EBS_DEFINE_CLASS(vop_Fd2AbsVecMap);

void vop_Fd2AbsVecMap::describe(ebs_Schema<Self>& s) { vop_describeFd2Abs(s); }

const ets_VectorMap& vop_Fd2AbsVecMap::map(const ets_FloatVec& in, ets_FloatVec& out) const {
  workE.map(widthE, fMinE, fMaxE, in, out,
            "const ets_VectorMap& vop_Fd2AbsVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& "
            "outVecA ) const");
  return *this;
}

// ---- The 32-point fixed-point transform

namespace {

constexpr int32_t kSide = 32;

// 32768 sin(2 pi k / 32) for k = 0 ... 23; the cosine of k is entry k + 8.
constexpr int32_t kSine[24] = {0,     6393,  12540,  18205,  23170,  27246,  30274,  32138,
                               32768, 32138, 30274,  27246,  23170,  18205,  12540,  6393,
                               0,     -6393, -12540, -18205, -23170, -27246, -30274, -32138};

constexpr int32_t kBitReversedPairs[12][2] = {{1, 16},  {2, 8},   {3, 24},  {5, 20},
                                              {6, 12},  {7, 28},  {9, 18},  {11, 26},
                                              {13, 22}, {15, 30}, {19, 25}, {23, 29}};

// The butterfly of r and s with the twiddle e^(-2 pi i t / 32), halving with rounding. The sum
// goes to `sumAt`, the difference to `differenceAt`.
void butterfly(int16_t* r, int16_t* s, int32_t t, int16_t* sumAt, int16_t* differenceAt) {
  // In 64 bits: at full scale (r + 1) 32768 + h passes 2^31, which 32-bit sums would wrap.
  const int64_t c = kSine[t + 8];
  const int64_t sine = kSine[t];
  const int64_t h = c * s[0] + sine * s[1];
  const int64_t q = c * s[1] - sine * s[0];
  const int64_t re = (int64_t{r[0]} + 1) * 32768;
  const int64_t im = (int64_t{r[1]} + 1) * 32768;
  const auto sumRe = static_cast<int16_t>((re + h) >> 16);
  const auto sumIm = static_cast<int16_t>((im + q) >> 16);
  const auto differenceRe = static_cast<int16_t>((re - h) >> 16);
  const auto differenceIm = static_cast<int16_t>((im - q) >> 16);
  sumAt[0] = sumRe;
  sumAt[1] = sumIm;
  differenceAt[0] = differenceRe;
  differenceAt[1] = differenceIm;
}

int16_t quarter(int32_t value) { return static_cast<int16_t>((value + 2) >> 2); }

}  // namespace

void vop_fixedFft32(int16_t* row) {
  for (const auto& pair : kBitReversedPairs) {
    std::swap(row[2 * pair[0]], row[2 * pair[1]]);
    std::swap(row[2 * pair[0] + 1], row[2 * pair[1] + 1]);
  }
  for (int32_t g = 0; g < kSide; g += 4) {
    int16_t* p = row + 2 * g;
    const int32_t aRe = p[0] + p[2], aIm = p[1] + p[3];  // p0 + p1
    const int32_t bRe = p[0] - p[2], bIm = p[1] - p[3];  // p0 - p1
    const int32_t cRe = p[4] + p[6], cIm = p[5] + p[7];  // p2 + p3
    const int32_t dRe = p[4] - p[6], dIm = p[5] - p[7];  // p2 - p3
    p[0] = quarter(aRe + cRe);
    p[1] = quarter(aIm + cIm);
    p[2] = quarter(bRe + dIm);  // (p0 - p1) - i (p2 - p3)
    p[3] = quarter(bIm - dRe);
    p[4] = quarter(aRe - cRe);
    p[5] = quarter(aIm - cIm);
    p[6] = quarter(bRe - dIm);  // (p0 - p1) + i (p2 - p3)
    p[7] = quarter(bIm + dRe);
  }
  for (const int32_t span : {4, 8}) {
    const int32_t step = kSide / (2 * span);
    for (int32_t group = 0; group < kSide; group += 2 * span) {
      for (int32_t j = 0; j < span; ++j) {
        int16_t* r = row + 2 * (group + j);
        int16_t* s = r + 2 * span;
        butterfly(r, s, step * j, r, s);
      }
    }
  }
  for (int32_t k = 0; k < 16; ++k) {
    int16_t* r = row + 2 * k;
    int16_t* s = r + 32;
    butterfly(r, s, k, s, r);
  }
}

// ---- vop_Fourier32ImgVecMap

EBS_DEFINE_CLASS(vop_Fourier32ImgVecMap);

void vop_Fourier32ImgVecMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("f min = ", &Self::fMinE);
  s.field("f max = ", &Self::fMaxE);
  s.field("normalize = ", &Self::normalizeE).optional();
  s.afterChange([](Self& self) { self.tablesBuiltE = false; });
}

void vop_Fourier32ImgVecMap::buildTables() const {
  windowE.size(kSide * kSide);
  for (int32_t i = 0; i < kSide; ++i) {
    for (int32_t j = 0; j < kSide; ++j) {
      const float d = eim_centreDistance(j, i, 16, 16);
      const auto weight = static_cast<float>(1 / (std::exp(double{d - 12.0f} * 0.5) + 1));
      windowE[i * kSide + j] = static_cast<int16_t>(std::lround(16384.0f * weight));
    }
  }
  // Beyond pi the mirrored positions of row 0 would leave the spectrum.
  const auto squared = [](double f) {
    const double radius = std::min(f, kPi) / kPi * 64;
    return std::llround(radius * radius);
  };
  const int64_t lo = squared(fMinE);
  const int64_t hi = squared(fMaxE);
  indexArrE.size(0);
  weightArrE.size(0);
  firstRowE = kSide;
  lastRowE = 0;
  for (int32_t i = 0; i < 16; ++i) {
    for (int32_t j = 0; j < kSide; ++j) {
      const int32_t d2 = 16 * ((16 - i) * (16 - i) + (16 - j) * (16 - j));
      if (d2 < lo || d2 >= hi) continue;
      const int32_t u = j <= 15 ? j : kSide - j;
      const int32_t v = j <= 15 ? i : kSide - i;
      indexArrE.append(static_cast<int16_t>(2 * (kSide * u + v)));
      weightArrE.append(d2);
      firstRowE = std::min(firstRowE, u);
      lastRowE = std::max(lastRowE, u);
    }
  }
  spectrumE.size(2 * kSide * kSide);
  tablesBuiltE = true;
}

void vop_Fourier32ImgVecMap::map(const eim_Image& image, ets_FloatVec& vec) const {
  static const char* const kSignature =
      "void vop_Fourier32ImgVecMap::map( const eim_Image& imageA, ets_FloatVec& vecA ) const";
  const auto* bytes = ebs_cast<eim_ByteImage>(&image);
  if (!bytes) {
    throw ert_Error("%s:\nimageA (%s) must be eim_ByteImage", kSignature, image.classId().name());
  }
  if (bytes->width() != kSide || bytes->height() != kSide) {
    throw ert_Error("%s:\nsize of imageA must be 32x32", kSignature);
  }
  if (!tablesBuiltE) buildTables();
  if (indexArrE.empty()) {
    vec.size(0);
    return;
  }

  const uint8_t* pixels = bytes->data();
  int32_t sum = 0;
  for (int32_t i = 0; i < kSide * kSide; ++i) sum += pixels[i];
  const int32_t mean = sum * 256 / 1024;
  int16_t* spectrum = spectrumE.data();
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    const int32_t weight = windowE[i];
    spectrum[2 * i] = static_cast<int16_t>(((weight * pixels[i] + 32) >> 6) - 32768 +
                                           (((16384 - weight) * mean + 8192) >> 14));
    spectrum[2 * i + 1] = 0;
  }
  for (int32_t row = 0; row < kSide; ++row) vop_fixedFft32(spectrum + 2 * kSide * row);
  for (int32_t u = 0; u < kSide; ++u) {
    for (int32_t v = u + 1; v < kSide; ++v) {
      std::swap(spectrum[2 * (kSide * u + v)], spectrum[2 * (kSide * v + u)]);
      std::swap(spectrum[2 * (kSide * u + v) + 1], spectrum[2 * (kSide * v + u) + 1]);
    }
  }
  for (int32_t row = firstRowE; row <= lastRowE; ++row) {
    vop_fixedFft32(spectrum + 2 * kSide * row);
  }

  vec.size(indexArrE.size());
  for (int32_t k = 0; k < indexArrE.size(); ++k) {
    const int32_t re = spectrum[indexArrE[k]];
    const int32_t im = spectrum[indexArrE[k] + 1];
    // Summed in 64 bits: the squares of two parts of -32768 overflow 32.
    const auto power = static_cast<float>(int64_t{re} * re + int64_t{im} * im);
    vec[k] = static_cast<float>(std::sqrt(double{power * static_cast<float>(weightArrE[k])}));
  }
  if (normalizeE) normalizeIfNonZero(vec);
}

}  // namespace pictor
