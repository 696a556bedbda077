// Gabor responses of a whole image, computed in the frequency domain. The spectrum of the image is
// taken once; then for each wavelet of the bank the square window of the spectrum around its
// centre frequency is multiplied by the wavelet's kernel and transformed back. That gives the
// complex response demodulated by the window's centre frequency (the kernel's k offset) on a grid
// N / t times coarser than the image, t being the window's side.
//
// Spectrum layout: column x holds the horizontal frequency (x - N/2) * o, row y the vertical
// frequency (N/2 - y) * o, with o = 2 pi / N; wave vectors and offsets are in this frame, y up.
#pragma once

#include <vector>

#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

// One wavelet sampled over its window of the spectrum.
class egc_FrqKernel : public ebs_Object {
  EBS_VALUE_CLASS(egc_FrqKernel, ebs_Object);

 public:
  egc_FrqKernel() = default;

  // Samples the wavelet for spectra of side `imageWidth`. The window covers `precision` widths of
  // the spectral Gaussian, at least N/8 and at most N, as a power of two; it is moved inwards
  // where it would leave the spectrum, and the offset moves with it. Throws ert_RangeError for a
  // zero k or sigma and for a side below 1.
  void create(const ets_Float2DVec& k, float sigma, float precision, int32_t imageWidth);

  // Releases the samples; k, the offset and the window stay.
  void clear() override;

  const eim_FloatImage& kernel() const { return kernelE; }
  const ets_Float2DVec& kOffset() const { return kOffsetE; }
  const ets_IntRect& section() const { return sectionE; }
  int32_t widthExp() const { return widthExpE; }
  int32_t imageWidth() const { return imageWidthE; }

 private:
  ets_Float2DVec kE;
  float sigmaE = 0;
  float precisionE = 0;
  int32_t imageWidthE = 0;
  eim_FloatImage kernelE;
  ets_Float2DVec kOffsetE;
  int32_t widthExpE = 0;
  ets_IntRect sectionE;
};

// One kernel per wavelet of a bank, and one FFT per power of two. Call init once per bank and
// image side, then per image createFrqImage once and filterImage once per wavelet.
class egc_FrqTrafo : public ebs_Object {
  EBS_CLASS(egc_FrqTrafo, ebs_Object);

 public:
  egc_FrqTrafo() = default;

  void init(const egc_GaborParam& gaborParam, int32_t imageWidth);

  // The centred spectrum of a square image of the initialised side.
  void createFrqImage(const eim_Image& image, eim_ComplexImage& spectrum) const;

  // The response to wavelet `kernel` as a t x t image of the output's type (see egc_FFT2D).
  // Throws ert_RangeError for an index outside the kernels.
  void filterImage(int32_t kernel, const eim_ComplexImage& spectrum, eim_Image& output) const;

  // Releases the kernels, the FFTs and the work image; the side stays.
  void clear() override;

  int32_t imageWidth() const { return imageWidthE; }
  int32_t kernelCount() const { return static_cast<int32_t>(kernelsE.size()); }
  const egc_FrqKernel& kernel(int32_t index) const { return kernelsE[index]; }

 private:
  egc_FFT2D& fftFor(int32_t exponent) const;

  int32_t imageWidthE = 0;
  std::vector<egc_FrqKernel> kernelsE;
  mutable std::vector<egc_FFT2D> fftsE;
  mutable eim_ComplexImage workE;
};

}  // namespace pictor
