#include "pictor/face_toolkit/egc/fft2d.h"

#include <algorithm>
#include <cmath>

namespace pictor {
namespace {

constexpr int32_t kSmallestTransform = 8;
constexpr const char* kImageTrafo =
    "void egc_FFT2D::imageTrafo( const eim_Image& inImageA, eim_Image& outImageA, bool reverseA ) "
    "const";

// a * conj(w) and a * w.
ebs_Complex timesConj(const ebs_Complex& a, const ebs_Complex& w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
ebs_Complex times(const ebs_Complex& a, const ebs_Complex& w) {
  return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
ebs_Complex operator+(const ebs_Complex& a, const ebs_Complex& b) {
  return {a.re + b.re, a.im + b.im};
}
ebs_Complex operator-(const ebs_Complex& a, const ebs_Complex& b) {
  return {a.re - b.re, a.im - b.im};
}
// i * a.
ebs_Complex timesI(const ebs_Complex& a) { return {-a.im, a.re}; }

int32_t exponentFor(int32_t n) {
  int32_t bits = 1;
  while ((int64_t{1} << bits) < n) ++bits;
  return bits;
}

float magnitude(const ebs_Complex& value) {
  const double re = value.re;
  const double im = value.im;
  return static_cast<float>(std::sqrt(re * re + im * im));
}

}  // namespace

void egc_FFT2D::width(int32_t n) {
  const int32_t bits = exponentFor(n);
  if (n != (1 << bits) && n >= kSmallestTransform) {
    throw ert_RangeError("width : width is not a power of 2 : %d", n);
  }
  if (n < 1) throw ert_RangeError("width : widthA < 1");
  if (n == widthE) return;
  widthE = n;
  if (n < kSmallestTransform) return;
  const int32_t half = n / 2;
  twiddlesE.size(half);
  for (int32_t i = 0; i < half; ++i) {
    const float angle = static_cast<float>(M_PI) / static_cast<float>(half) * static_cast<float>(i);
    twiddlesE[i] = ebs_Complex(static_cast<float>(std::cos(static_cast<double>(angle))),
                               static_cast<float>(std::sin(static_cast<double>(angle))));
  }
  bitReversalE.size(n);
  for (int32_t j = 0; j < n; ++j) {
    int32_t reversed = 0;
    for (int32_t bit = 0; bit < bits; ++bit) reversed |= ((j >> bit) & 1) << (bits - 1 - bit);
    bitReversalE[j] = reversed;
  }
  const int32_t area = ert_sizeProduct(n, n);
  transposedE.size(area);
  outputE.size(area);
}

// Radix 4 over groups of four, radix 2 up to half-span n/4, and a last pass with half-span n/2.
// The forward last pass stores its halves exchanged, which centres the spectrum.
template <bool kReverse>
void egc_FFT2D::butterflies(ebs_Complex* out) const {
  const int32_t n = widthE;
  for (int32_t g = 0; g < n; g += 4) {
    const ebs_Complex s = out[g] + out[g + 1];
    const ebs_Complex d = out[g] - out[g + 1];
    const ebs_Complex s2 = out[g + 2] + out[g + 3];
    const ebs_Complex id2 = timesI(out[g + 2] - out[g + 3]);
    out[g] = s + s2;
    out[g + 1] = kReverse ? d + id2 : d - id2;
    out[g + 2] = s - s2;
    out[g + 3] = kReverse ? d - id2 : d + id2;
  }
  for (int32_t h = 4; h <= n / 4; h *= 2) {
    const int32_t step = n / (2 * h);
    for (int32_t g = 0; g < n; g += 2 * h) {
      for (int32_t j = 0; j < h; ++j) {
        const ebs_Complex& w = twiddlesE[j * step];
        ebs_Complex& a = out[g + j];
        ebs_Complex& b = out[g + j + h];
        const ebs_Complex t = kReverse ? times(b, w) : timesConj(b, w);
        b = a - t;
        a = a + t;
      }
    }
  }
  const int32_t half = n / 2;
  for (int32_t j = 0; j < half; ++j) {
    ebs_Complex& a = out[j];
    ebs_Complex& b = out[j + half];
    if (kReverse) {
      const ebs_Complex t = times(b, twiddlesE[j]);
      b = a - t;
      a = a + t;
    } else {
      const ebs_Complex t = timesConj(b, twiddlesE[j]);
      b = a + t;
      a = a - t;
    }
  }
}

void egc_FFT2D::trafo1d(const ebs_Complex* in, ebs_Complex* out, int32_t stride,
                        float scale) const {
  if (in == out) throw ert_Error("trafo1d : this version does not support in-place transforms");
  const int32_t* reversal = bitReversalE.data();
  if (scale == 1) {
    for (int32_t j = 0; j < widthE; ++j) out[reversal[j]] = in[int64_t{j} * stride];
  } else {
    for (int32_t j = 0; j < widthE; ++j) {
      const ebs_Complex& value = in[int64_t{j} * stride];
      out[reversal[j]] = ebs_Complex(value.re * scale, value.im * scale);
    }
  }
  butterflies<false>(out);
}

void egc_FFT2D::revTrafo1d(const ebs_Complex* in, ebs_Complex* out, int32_t stride) const {
  if (in == out) throw ert_Error("revTrafo1d: this version does not support in-place transforms");
  const int32_t* reversal = bitReversalE.data();
  const int32_t half = widthE / 2;
  for (int32_t j = 0; j < widthE; ++j) {
    out[reversal[j]] = in[int64_t{(j + half) % widthE} * stride];
  }
  butterflies<true>(out);
}

void egc_FFT2D::forward(const eim_Image& source, eim_Image& destination) {
  imageTrafo(source, destination, false);
}

void egc_FFT2D::reverse(const eim_Image& source, eim_Image& destination) {
  imageTrafo(source, destination, true);
}

void egc_FFT2D::imageTrafo(const eim_Image& source, eim_Image& destination, bool reverse) {
  if (source.width() != widthE) width(source.width());
  if (source.width() != source.height()) {
    throw ert_RangeError("%s: ( inImageA.width() = %i ) != ( inImageA.height() = %i )", kImageTrafo,
                         source.width(), source.height());
  }
  if (widthE < kSmallestTransform) {
    throw ert_NotImplementedError("transformXXX : image width < 8: not implemented");
  }
  const int32_t n = widthE;
  const int32_t area = n * n;
  auto* complexOut = ebs_cast<eim_ComplexImage>(&destination);
  // Checked before anything changes, so that a wrong destination is left as it was.
  if (!complexOut && !ebs_cast<eim_ByteImage>(&destination) &&
      !ebs_cast<eim_FloatImage>(&destination) && !ebs_cast<eim_AbsPhaseImage>(&destination)) {
    throw ert_Error("%s: unhandled image type", kImageTrafo);
  }
  if (complexOut == &source) {
    // Both passes can share the pixels, since the first one reads them all before the second
    // writes; the destination must not be resized under the source, and it has the size already.
  } else {
    destination.size(n, n);
  }
  ebs_Complex* buffer = complexOut ? complexOut->data() : outputE.data();

  const ebs_Complex* values = buffer;
  if (const auto* complexIn = ebs_cast<eim_ComplexImage>(&source)) {
    values = complexIn->data();
  } else if (const auto* bytes = ebs_cast<eim_ByteImage>(&source)) {
    for (int32_t i = 0; i < area; ++i) buffer[i] = ebs_Complex(bytes->data()[i], 0);
  } else if (const auto* floats = ebs_cast<eim_FloatImage>(&source)) {
    for (int32_t i = 0; i < area; ++i) buffer[i] = ebs_Complex(floats->data()[i], 0);
  } else if (const auto* polar = ebs_cast<eim_AbsPhaseImage>(&source)) {
    for (int32_t i = 0; i < area; ++i) buffer[i] = ebs_Complex(polar->data()[i]);
  } else {
    throw ert_Error("%s: unhandled image type", kImageTrafo);
  }

  ebs_Complex* transposed = transposedE.data();
  if (reverse) {
    for (int32_t c = 0; c < n; ++c) revTrafo1d(values + c, transposed + c * n, n);
    for (int32_t u = 0; u < n; ++u) revTrafo1d(transposed + u, buffer + u * n, n);
  } else {
    const float scale = 1.f / static_cast<float>(area);
    for (int32_t c = 0; c < n; ++c) trafo1d(values + c, transposed + c * n, n, scale);
    for (int32_t u = 0; u < n; ++u) trafo1d(transposed + u, buffer + u * n, n, 1);
  }

  if (complexOut) return;
  if (auto* bytes = ebs_cast<eim_ByteImage>(&destination)) {
    for (int32_t i = 0; i < area; ++i) {
      // Rounded, and wrapped to its low 8 bits as the byte image has always held it. A magnitude
      // beyond the unsigned range, whose conversion would be undefined, is taken as its largest.
      const double rounded = magnitude(buffer[i]) + 0.5;
      const auto whole = rounded > 0 ? static_cast<uint64_t>(std::min(rounded, 4294967295.0)) : 0;
      bytes->data()[i] = static_cast<uint8_t>(whole);
    }
  } else if (auto* floats = ebs_cast<eim_FloatImage>(&destination)) {
    for (int32_t i = 0; i < area; ++i) floats->data()[i] = magnitude(buffer[i]);
  } else if (auto* polar = ebs_cast<eim_AbsPhaseImage>(&destination)) {
    for (int32_t i = 0; i < area; ++i) {
      polar->data()[i] = ebs_AbsPhase(magnitude(buffer[i]), ebs_Phase(buffer[i]));
    }
  }
}

}  // namespace pictor
