// A square, power-of-two, single-precision two-dimensional FFT with a centred spectrum: zero
// frequency sits at row and column n/2. The forward transform is scaled by 1/n^2, the reverse one
// is not, so reverse(forward(image)) is the image.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class egc_FFT2D {
 public:
  egc_FFT2D() = default;
  // Ready for a side n, as width(n) makes it; throws as that does.
  explicit egc_FFT2D(int32_t n) { width(n); }

  // Prepares the tables for a side n: 1 to 7 are taken without tables (and cannot be
  // transformed), larger sides must be powers of two. Throws ert_RangeError otherwise.
  void width(int32_t n);
  int32_t width() const { return widthE; }

  // Row u, column v of the forward result is the spectrum at vertical frequency index u - n/2 and
  // horizontal index v - n/2. The source is a square byte, float, complex or magnitude-phase image
  // of side 8 or more; the destination takes the side and is a byte (magnitude, low 8 bits),
  // float (magnitude), complex or magnitude-phase image. Others throw.
  void forward(const eim_Image& source, eim_Image& destination);
  void reverse(const eim_Image& source, eim_Image& destination);

  // One row: out[m] = scale * sum_j in[j * stride] * e^(-2 pi i (m - n/2) j / n).
  void trafo1d(const ebs_Complex* in, ebs_Complex* out, int32_t stride, float scale) const;
  // The inverse of a centred row, unscaled: out[j] = sum_m in[m * stride] e^(2 pi i (m - n/2) j /
  // n).
  void revTrafo1d(const ebs_Complex* in, ebs_Complex* out, int32_t stride) const;

 private:
  void imageTrafo(const eim_Image& source, eim_Image& destination, bool reverse);
  template <bool kReverse>
  void butterflies(ebs_Complex* out) const;

  int32_t widthE = 0;
  ebs_ComplexArr twiddlesE;  // e^(2 pi i j / n) for j < n/2
  ebs_IntArr bitReversalE;
  ebs_ComplexArr transposedE;
  ebs_ComplexArr outputE;  // the result when the destination is not complex
};

}  // namespace pictor
