// Complex images are stages of two planes, real and imaginary. The real part of
// (X0 + i X1) convolved with (F0 - i F1) is X0 * F0 + X1 * F1, so three transforms do for both
// pairs.
#include "pictor/pipelines/analysis/white_balance/filter_response.h"

#include <cmath>
#include <utility>

#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"
#include "pictor/pipelines/frame/parallel.h"

namespace pictor::pipelines {
namespace {

constexpr int kSide = kChromaBins.extent();
constexpr int kStripColumns = 8;
constexpr int kReal = 0;
constexpr int kImaginary = 1;

class FourierTransform {
 public:
  // -1 for the forward transform, 1 for the inverse, which is left unscaled.
  explicit FourierTransform(int sign) {
    for (int i = 0; i < kSide / 2; ++i) {
      const double angle = sign * 2.0 * M_PI * i / kSide;
      cosine_[i] = static_cast<float>(std::cos(angle));
      sine_[i] = static_cast<float>(std::sin(angle));
    }
  }

  // Transforms in place and leaves the result transposed, which a second transform undoes.
  int Apply(View<float> image) const {
    const auto transform = [&](Interval columns) { TransformColumns(image, columns); };
    RETURN_IF_FAILED(ParallelStrips(kChromaBins, kStripColumns, transform));
    for (int part : {kReal, kImaginary}) {
      for (int y : kChromaBins) {
        for (int x = 0; x < y; ++x) std::swap(image(x, y, part), image(y, x, part));
      }
    }
    return ParallelStrips(kChromaBins, kStripColumns, transform);
  }

 private:
  static int ReverseBits(int row) {
    int reversed = 0;
    for (int bit = 1; bit < kSide; bit *= 2) reversed = 2 * reversed + ((row & bit) != 0);
    return reversed;
  }

  // Radix 2, decimation in time.
  void TransformColumns(View<float> image, Interval columns) const {
    for (int y : kChromaBins) {
      if (ReverseBits(y) <= y) continue;
      for (int part : {kReal, kImaginary}) {
        float* row = image.at(columns.first, y, part);
        std::swap_ranges(row, row + columns.extent(),
                         image.at(columns.first, ReverseBits(y), part));
      }
    }
    for (int span = 1; span < kSide; span *= 2) {
      for (int y : kChromaBins) {
        if ((y & span) == 0) Butterfly(image, columns, y, y + span, y % span * (kSide / 2 / span));
      }
    }
  }

  void Butterfly(View<float> image, Interval columns, int even, int odd, int twiddle) const {
    const float cosine = cosine_[twiddle];
    const float sine = sine_[twiddle];
    for (int x : columns) {
      const float real = image(x, odd, kReal) * cosine - image(x, odd, kImaginary) * sine;
      const float imaginary = image(x, odd, kReal) * sine + image(x, odd, kImaginary) * cosine;
      image(x, odd, kReal) = image(x, even, kReal) - real;
      image(x, odd, kImaginary) = image(x, even, kImaginary) - imaginary;
      image(x, even, kReal) += real;
      image(x, even, kImaginary) += imaginary;
    }
  }

  float cosine_[kSide / 2];
  float sine_[kSide / 2];
};

// The spectrum of planes(0) + i * sign * planes(1).
int MakeSpectrum(const char* name, View<const float> planes, float sign, Stage<float>& spectrum) {
  RETURN_IF_FAILED(spectrum.Allocate(name, {kChromaBins, kChromaBins, {kReal, kImaginary}}));
  for (int y : kChromaBins) {
    for (int x : kChromaBins) {
      spectrum(x, y, kReal) = planes(x, y, 0);
      spectrum(x, y, kImaginary) = sign * planes(x, y, 1);
    }
  }
  return FourierTransform(-1).Apply(spectrum);
}

}  // namespace

int MakeFilterResponse(View<const float> histograms, View<const float> filters,
                       Stage<float>& response) {
  constexpr float kInverseScale = 1.0f / (kSide * kSide);
  Stage<float> filter;
  RETURN_IF_FAILED(MakeSpectrum("histogram_spectrum", histograms, 1.0f, response));
  RETURN_IF_FAILED(MakeSpectrum("filter_spectrum", filters, -1.0f, filter));
  for (int y : kChromaBins) {
    for (int x : kChromaBins) {
      const float real = response(x, y, kReal) * kInverseScale;
      const float imaginary = response(x, y, kImaginary) * kInverseScale;
      response(x, y, kReal) = real * filter(x, y, kReal) - imaginary * filter(x, y, kImaginary);
      response(x, y, kImaginary) =
          real * filter(x, y, kImaginary) + imaginary * filter(x, y, kReal);
    }
  }
  return FourierTransform(1).Apply(response);
}

ChromaBins FindPeak(View<const float> response) {
  ChromaBins peak = {0, 0};
  for (int u : kChromaBins) {
    int best_v = 0;
    for (int v : kChromaBins) {
      if (response(u, v) > response(u, best_v)) best_v = v;
    }
    if (response(u, best_v) > response(peak.u, peak.v)) peak = {u, best_v};
  }
  return peak;
}

}  // namespace pictor::pipelines
