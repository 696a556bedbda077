// Vector maps that turn a small image into the Fourier magnitudes of a ring of frequencies, each
// weighted by its radius: the image is faded to its mean outside a soft circle first, and the
// result has the length 1. The quantiser's vqc_Fd2AbsVecMap shares vop_Fd2AbsWork.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/linear/maps.h"

namespace pictor {

// The scratch of a float-image ring map and its arithmetic. The input is a width x height image,
// row by row; width -1 stands for a square. The transform needs a square side that is a power of
// two, 8 or more.
class vop_Fd2AbsWork {
 public:
  void map(int32_t width, float fMin, float fMax, const ets_FloatVec& in, ets_FloatVec& out,
           const char* signature);

 private:
  egc_FFT2D fftE;
  eim_FloatImage imageE;
  eim_FloatImage magnitudesE;
  ets_FloatVec resultE;
};

// `f min` and `f max` are the ring's radii in radians per pixel, pi being the highest frequency.
class vop_Fd2AbsVecMap : public ets_VectorMap {
  EBS_CLASS(vop_Fd2AbsVecMap, ets_VectorMap);

 public:
  EBS_ASSIGNS_THROUGH(ets_VectorMap);

  vop_Fd2AbsVecMap() = default;
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override;

  int32_t widthE = -1;
  float fMinE = 0.0f;
  float fMaxE = 3.1415927f;

 private:
  mutable vop_Fd2AbsWork workE;
};

// Text has "width = " only when the width is not -1; binary always has it.
template <class Map>
void vop_describeFd2Abs(ebs_Schema<Map>& s) {
  s.version(100);
  s.custom(
      [](const Map& self, esm_OutStream& out) {
        if (!out.isText() || self.widthE != -1) out.field("width = ", self.widthE);
      },
      [](Map& self, esm_InStream& in) {
        if (!in.isText() || in.match("width =")) in >> self.widthE;
      });
  s.copied(&Map::widthE);
  s.field("f min = ", &Map::fMinE);
  s.field("f max = ", &Map::fMaxE);
}

// The same ring of a 32 x 32 byte image, by a 16-bit fixed-point transform that computes only
// the rows of the spectrum that the ring needs. `f max` above pi counts as pi. The class table has
// it under ets_VectorMap, though it is an eim_ImageVecMap.
class vop_Fourier32ImgVecMap : public eim_ImageVecMap {
  EBS_CLASS(vop_Fourier32ImgVecMap, eim_ImageVecMap);

 public:
  vop_Fourier32ImgVecMap() = default;
  void map(const eim_Image& image, ets_FloatVec& vec) const override;

  float fMinE = 0.0f;
  float fMaxE = 0.0f;
  bool normalizeE = true;

 private:
  void buildTables() const;

  // Built by the first map after a change.
  mutable bool tablesBuiltE = false;
  mutable ebs_ShortArr windowE;    // 32 x 32 weights in units of 1/16384
  mutable ebs_ShortArr indexArrE;  // of each ring coefficient's real part in the spectrum
  mutable ebs_IntArr weightArrE;   // 16 r^2 of each ring coefficient
  mutable int32_t firstRowE = 0;   // of the spectrum that the ring needs
  mutable int32_t lastRowE = -1;
  mutable ebs_ShortArr spectrumE;  // 32 rows of 32 complex values, real and imaginary
};

// One row of 32 complex values, real and imaginary parts interleaved, in place: the discrete
// Fourier transform divided by 32, with its halves exchanged so that index 16 holds the zero
// frequency. Values are rounded at each of the five stages.
void vop_fixedFft32(int16_t* row);

}  // namespace pictor
