#include "pictor/face_toolkit/egc/frq_trafo.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egc/unstreamable.h"

namespace pictor {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kNegligible = 1e-20;
constexpr const char* kCreate =
    "void egc_FrqKernel::create( const ets_Float2DVec& kA, float sigmaA, float precisionA, int32 "
    "imageWidthA )";

}  // namespace

EBS_DEFINE_VALUE_CLASS(egc_FrqKernel);

void egc_FrqKernel::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("kernel =      ", &Self::kernelE);
  s.field("k =           ", &Self::kE);
  s.field("sigma =       ", &Self::sigmaE);
  s.field("precision =   ", &Self::precisionE);
  s.field("k offset =    ", &Self::kOffsetE);
  s.field("width exp =   ", &Self::widthExpE);
  s.field("section =     ", &Self::sectionE);
  s.field("image width = ", &Self::imageWidthE);
  s.equalsDerived();
}

void egc_FrqKernel::create(const ets_Float2DVec& k, float sigma, float precision,
                           int32_t imageWidth) {
  kE = k;
  sigmaE = sigma;
  precisionE = precision;
  imageWidthE = imageWidth;
  const double k2 = k.x * k.x + k.y * k.y;
  const double s2 = sigma * sigma;
  if (std::fabs(k2) < kNegligible) throw ert_RangeError("%s: k^2 = 0 (approx)", kCreate);
  if (std::fabs(s2) < kNegligible) throw ert_RangeError("%s: sigma^2 = 0 (approx)", kCreate);
  if (imageWidth <= 0) throw ert_RangeError("%s: %d", kCreate, imageWidth);

  // The window's side: `precision` times sqrt(2) standard deviations of the spectral Gaussian, in
  // spectrum pixels, but at least N/8, rounded up to a power of two and at most N.
  const double o = kTwoPi / imageWidth;
  const double spread = std::sqrt(2 * k2 / (s2 * o * o));
  // Kept in double: a stored bank may ask for any precision, and no window exceeds the spectrum.
  const double wanted =
      std::max(std::trunc(precision * spread) + 1, static_cast<double>(imageWidth >> 3));
  int32_t side = 1;
  widthExpE = 0;
  while (side < wanted && side < imageWidth) {
    side *= 2;
    ++widthExpE;
  }
  if (side > imageWidth || !(wanted <= imageWidth)) {
    side = imageWidth;
    widthExpE = ebs_safeLog2(imageWidth);
  }

  // The window is centred on the frequency sample nearest to k, towards zero, and moved inwards
  // where it would leave the spectrum. Its centre sample is the offset that filterImage
  // demodulates by: the centre's frequency as a float, and a moved window's that plus the move,
  // rounded to a float again.
  const auto ix = base::SaturatingCast<int32_t>(k.x / o);
  const auto iy = base::SaturatingCast<int32_t>(k.y / o);
  const int32_t h = side / 2;
  const int32_t middle = imageWidth / 2;
  const int64_t centredX1 = int64_t{middle} + ix - h;
  const int64_t centredY1 = int64_t{middle} - iy - h;
  const auto x1 = static_cast<int32_t>(std::clamp<int64_t>(centredX1, 0, imageWidth - side));
  const auto y1 = static_cast<int32_t>(std::clamp<int64_t>(centredY1, 0, imageWidth - side));
  const int32_t x2 = x1 + side;
  const int32_t y2 = y1 + side;
  // A window moved right (x1 grows) samples higher horizontal frequencies; one moved down (y1
  // grows) lower vertical ones.
  const auto moved = [o](float centre, int64_t shift) {
    return shift == 0 ? centre : static_cast<float>(centre + static_cast<double>(shift) * o);
  };
  kOffsetE = ets_Float2DVec(moved(static_cast<float>(ix * o), x1 - centredX1),
                            moved(static_cast<float>(iy * o), centredY1 - y1));
  // A window of the whole spectrum is centred on frequency 0 wherever k lies. Moved there, the
  // rounded centre less the move would leave the rounding error, and the jet transforms refuse a
  // whole-spectrum window whose offset is not 0.
  if (side == imageWidth) kOffsetE = ets_Float2DVec(0, 0);
  sectionE.set(x1, y1, x2, y2);

  // The wavelet's Gaussian around k, less the one that makes its response to a constant zero.
  kernelE.size(side, side);
  const double a = -s2 / (2 * k2);
  double wy = kOffsetE.y + h * o;
  for (int32_t i = 0; i < side; ++i, wy -= o) {
    float* row = kernelE.row(i);
    double wx = kOffsetE.x - h * o;
    for (int32_t j = 0; j < side; ++j, wx += o) {
      const double dx = wx - k.x;
      const double dy = wy - k.y;
      row[j] = static_cast<float>(
          kTwoPi * (std::exp(a * (dx * dx + dy * dy)) - std::exp(a * (wx * wx + wy * wy + k2))));
    }
  }
}

void egc_FrqKernel::clear() {
  kernelE.size(0, 0);
  sigmaE = precisionE = 0;
  widthExpE = imageWidthE = 0;
}

EBS_DEFINE_CLASS(egc_FrqTrafo);

void egc_FrqTrafo::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::imageWidthE);
  s.copied(&Self::kernelsE);
  s.equalsDerived();
  egc_refuseStreams(s, "esm_OutStream& egc_FrqTrafo::write( esm_OutStream& outA ) const",
                    "esm_InStream& egc_FrqTrafo::read( esm_InStream& inA )");
}

void egc_FrqTrafo::init(const egc_GaborParam& gaborParam, int32_t imageWidth) {
  imageWidthE = imageWidth;
  kernelsE.resize(gaborParam.size());
  for (int32_t i = 0; i < gaborParam.size(); ++i) {
    kernelsE[i].create(gaborParam.kArr()[i], gaborParam.sigmaArr()[i], gaborParam.precisionArr()[i],
                       imageWidth);
  }
  fftsE.resize(ebs_safeLog2(imageWidth) + 1);
}

egc_FFT2D& egc_FrqTrafo::fftFor(int32_t exponent) const {
  // A copy takes the kernels but not the FFT objects, and a transform used before init has none:
  // the one for a side is made on first use instead of indexing past the end of the array.
  if (exponent >= static_cast<int32_t>(fftsE.size())) fftsE.resize(exponent + 1);
  return fftsE[exponent];
}

void egc_FrqTrafo::createFrqImage(const eim_Image& image, eim_ComplexImage& spectrum) const {
  if (image.width() != imageWidthE) {
    throw ert_Error(
        "void egc_FrqTrafo::createFrqImage( const eim_Image& inImageA, eim_ComplexImage& "
        "frqImageA ) const: inImageA.width() %i differs from initilaized width %i",
        image.width(), imageWidthE);
  }
  fftFor(ebs_safeLog2(image.width())).forward(image, spectrum);
}

void egc_FrqTrafo::filterImage(int32_t kernel, const eim_ComplexImage& spectrum,
                               eim_Image& output) const {
  if (kernel < 0 || kernel >= kernelCount()) {
    throw ert_RangeError(
        "void egc_FrqTrafo::filterImage( int32 kernelA, ... ) const: kernelA = %i is outside [ 0, "
        "%i )",
        kernel, kernelCount());
  }
  const egc_FrqKernel& frqKernel = kernelsE[kernel];
  // The section copy repeats the spectrum's edge wherever the window reaches past it.
  workE.copy(spectrum, frqKernel.section());
  const int32_t side = workE.width();
  for (int32_t i = 0; i < side; ++i) {
    const float* weights = frqKernel.kernel().row(i);
    ebs_Complex* values = workE.row(i);
    for (int32_t j = 0; j < side; ++j) {
      values[j] = ebs_Complex(values[j].re * weights[j], values[j].im * weights[j]);
    }
  }
  fftFor(frqKernel.widthExp()).reverse(workE, output);
}

void egc_FrqTrafo::clear() {
  kernelsE.clear();
  fftsE.clear();
  workE.clear();
}

}  // namespace pictor
