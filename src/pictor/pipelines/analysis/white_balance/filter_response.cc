// Each histogram and each filter is transformed on its own, as a real plane whose spectrum is
// kept for the frequencies v = 0 to 64 only; the others are the mirrored conjugates. The product
// of the spectra is a convolution, and one inverse transform gives the response.
#include "pictor/pipelines/analysis/white_balance/filter_response.h"

#include "pictor/pipelines/analysis/white_balance/chroma_histograms.h"
#include "pictor/pipelines/analysis/white_balance/column_transforms.h"
#include "pictor/pipelines/frame/runtime.h"

namespace pictor::pipelines {
namespace {

constexpr int kSide = kTransformPoints;
constexpr int kReal = 0;
constexpr int kImaginary = 1;
constexpr Interval kSpectrumRows = Interval::FromZero(kRealSpectrumRows);
constexpr Interval kParts{kReal, kImaginary};
// Two real columns of the response travel as one complex column of the inverse transform.
constexpr Interval kPackedColumns = Interval::FromZero(kSide / 2);
constexpr float kInverseScale = 1.0f / (kSide * kSide);

// The spectrum of plane t of `planes`: the columns in parallel, then the rows. The column tasks
// give twice the transform; halving it, which is exact, leaves the plain transform that the
// product and the inverse's scale expect.
int MakeSpectrum(const char* name, View<const float> planes, int t, const Twiddles& forward,
                 Stage<float>& spectrum) {
  RETURN_IF_FAILED(spectrum.Allocate(name, {kChromaBins, kSpectrumRows, kParts}));
  ForwardColumnClosure columns = {planes.at(0, 0, t),       planes.stride(1),
                                  spectrum.at(0, 0, kReal), spectrum.at(0, 0, kImaginary),
                                  spectrum.stride(1),       &forward};
  RETURN_IF_FAILED(halide_do_par_for(nullptr, forward_column_transform_task, 0,
                                     kColumnTransformTasks, reinterpret_cast<uint8_t*>(&columns)));
  TransformLanes(forward, columns.real, columns.imaginary, spectrum.stride(0), spectrum.stride(1),
                 kRealSpectrumRows);
  for (int part : kParts) {
    for (int k : kSpectrumRows) {
      for (int x : kChromaBins) spectrum(x, k, part) *= 0.5f;
    }
  }
  return kSuccess;
}

// a * b with each product rounded before the difference or the sum.
struct Complex {
  float re;
  float im;
};
Complex Times(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex At(const Stage<float>& spectrum, int x, int k) {
  return {spectrum(x, k, kReal), spectrum(x, k, kImaginary)};
}

// The inverse of the response's half spectrum: the rows first, then the columns in parallel,
// two real columns at a time as one complex column z = P(2m, .) + i P(2m + 1, .).
int InverseTransform(Stage<float>& spectrum, Stage<float>& response) {
  const Twiddles rows = InverseTwiddles(1.0f);
  TransformLanes(rows, spectrum.at(0, 0, kReal), spectrum.at(0, 0, kImaginary), spectrum.stride(0),
                 spectrum.stride(1), kRealSpectrumRows);
  Stage<float> packed;
  RETURN_IF_FAILED(packed.Allocate("response_columns", {kPackedColumns, kChromaBins, kParts}));
  for (int k : kChromaBins) {
    // Above frequency 64 each column's spectrum is the conjugate of its mirror.
    const bool mirrored = k >= kRealSpectrumRows;
    const int row = mirrored ? kSide - k : k;
    const float conjugate = mirrored ? -1.0f : 1.0f;
    for (int m : kPackedColumns) {
      const Complex even = {spectrum(2 * m, row, kReal),
                            conjugate * spectrum(2 * m, row, kImaginary)};
      const Complex odd = {spectrum(2 * m + 1, row, kReal),
                           conjugate * spectrum(2 * m + 1, row, kImaginary)};
      packed(m, k, kReal) = even.re - odd.im;
      packed(m, k, kImaginary) = even.im + odd.re;
    }
  }
  Stage<float> halves;
  RETURN_IF_FAILED(halves.Allocate("response_halves", {kPackedColumns, kChromaBins, kParts}));
  const Twiddles columns = InverseTwiddles(kInverseScale);
  InverseColumnClosure closure = {packed.at(0, 0, kReal),
                                  packed.at(0, 0, kImaginary),
                                  packed.stride(1),
                                  halves.at(0, 0, kReal),
                                  halves.at(0, 0, kImaginary),
                                  halves.stride(1),
                                  &columns};
  RETURN_IF_FAILED(halide_do_par_for(nullptr, inverse_column_transform_task, 0,
                                     kColumnTransformTasks, reinterpret_cast<uint8_t*>(&closure)));
  RETURN_IF_FAILED(response.Allocate("response", {kChromaBins, kChromaBins}));
  for (int y : kChromaBins) {
    for (int m : kPackedColumns) {
      response(2 * m, y) = halves(m, y, kReal);
      response(2 * m + 1, y) = halves(m, y, kImaginary);
    }
  }
  return kSuccess;
}

}  // namespace

int MakeFilterResponse(View<const float> histograms, View<const float> filters,
                       Stage<float>& response) {
  const Twiddles forward = ForwardTwiddles();
  Stage<float> histogram_spectra[2];
  Stage<float> filter_spectra[2];
  for (int t : kHistogramKinds) {
    RETURN_IF_FAILED(
        MakeSpectrum("histogram_spectrum", histograms, t, forward, histogram_spectra[t]));
  }
  for (int t : kHistogramKinds) {
    RETURN_IF_FAILED(MakeSpectrum("filter_spectrum", filters, t, forward, filter_spectra[t]));
  }
  Stage<float> product;
  RETURN_IF_FAILED(product.Allocate("response_spectrum", {kChromaBins, kSpectrumRows, kParts}));
  for (int k : kSpectrumRows) {
    for (int x : kChromaBins) {
      // A product, not one with the conjugate, so the response is a convolution.
      const Complex first = Times(At(filter_spectra[0], x, k), At(histogram_spectra[0], x, k));
      const Complex second = Times(At(filter_spectra[1], x, k), At(histogram_spectra[1], x, k));
      product(x, k, kReal) = (0.0f + first.re) + second.re;
      product(x, k, kImaginary) = (0.0f + first.im) + second.im;
    }
  }
  for (Stage<float>& spectrum : histogram_spectra) spectrum.Release();
  for (Stage<float>& spectrum : filter_spectra) spectrum.Release();
  return InverseTransform(product, response);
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
