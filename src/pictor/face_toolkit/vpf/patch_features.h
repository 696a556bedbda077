// Classifiers that read the grey bytes of a window directly, mainly for landmark detection and
// inside sequences. None of them evaluates integral images, graphs or turns.
//
// Every one of them steps the window's rows by the row width it is given: the scan detector
// hands them windows of a whole picture, whose rows taken as consecutive bytes would run on into
// the pixels beside the window.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/vpf/feature.h"

namespace pictor {

// A boosted cascade of other features: their activities add up, and a rejection or acceptance
// threshold met after an element ends the sum there.
class vpf_Sequence : public vpf_Feature {
  EBS_CLASS(vpf_Sequence, vpf_Feature);

 public:
  vpf_Sequence() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  // Normalised, a rejection lies in (-1.5, -0.5), a full sum in (-0.5, 0.5) and an acceptance in
  // [0.5, 1.5); otherwise the sum as it stands.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  ebs_ObjectArr featureArrE;
  ebs_FloatArr accThrArrE;
  ebs_FloatArr rejThrArrE;
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  bool normalizedOutputE = false;
};

// A weighted pixel sum, normalised and passed through a logistic.
class vpf_LogisticFeature : public vpf_Feature {
  EBS_CLASS(vpf_LogisticFeature, vpf_Feature);

 public:
  vpf_LogisticFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  ebs_ByteArr dataE;  // one weight per pixel
  float ffcE = 0;
  float sumE = 0;
  float thrE = 0;
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  float postFacE = 1;
};

// Per-pixel votes: plus or minus the pixel's weight by whether its normalised value passes the
// pixel's threshold.
class vpf_PixelFeature : public vpf_Feature {
  EBS_CLASS(vpf_PixelFeature, vpf_Feature);

 public:
  vpf_PixelFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  ebs_FloatArr thrArrE;
  ebs_FloatArr wgtArrE;
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
};

// Per-pixel tables over the normalised value.
class vpf_NdpFeature : public vpf_Feature {
  EBS_CLASS(vpf_NdpFeature, vpf_Feature);

 public:
  vpf_NdpFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  int32_t hSizeE = 0;  // bins per pixel
  float thrE = 0;
  float facE = 0;
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  ebs_FloatArr wgtArrE;  // hSizeE per pixel
};

// Tables over the magnitudes of the patch's spectrum: the patch, faded towards its mean at the
// border and standardised, goes through the centred FFT, and each magnitude of the first h/2 rows
// picks a value from its table. The patch must be square, with a side that is a power of two of 8
// or more.
class vpf_FourierFeature : public vpf_Feature {
  EBS_CLASS(vpf_FourierFeature, vpf_Feature);

 public:
  vpf_FourierFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  // The average and deviation are not used: the patch is standardised itself.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  // The magnitudes that the tables read: patch width x (patch height / 2).
  int32_t coefficientCount() const;

  ebs_FloatArr facArrE;  // one per coefficient
  ebs_FloatArr thrArrE;  // one per coefficient
  ebs_FloatArr actArrE;  // tblSizeE per coefficient
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t tblSizeE = 0;

 private:
  mutable egc_FFT2D fftE;
  mutable eim_FloatImage inputE;
  mutable eim_FloatImage spectrumE;
};

// Tables over the correlations of small templates with the patch at their places.
class vpf_GlpFeature : public vpf_Feature {
  EBS_CLASS(vpf_GlpFeature, vpf_Feature);

 public:
  vpf_GlpFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  ebs_ByteArr ptcArrE;   // the templates, width x height each, back to back
  ebs_ShortArr idxArrE;  // each template's offset in the patch
  ebs_FloatArr facArrE;
  ebs_FloatArr thrArrE;
  ebs_FloatArr actArrE;  // tblSizeE per template
  int32_t widthE = 0;    // of a template
  int32_t heightE = 0;
  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t tblSizeE = 0;
};

}  // namespace pictor
