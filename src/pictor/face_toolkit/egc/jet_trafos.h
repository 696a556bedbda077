// The jet transforms: each turns an image into the jet image of its class (cue_images.h) for a
// wavelet bank.
//
//   egc_APhHomTrf, egc_AbsHomTrf   frequency domain, responses up-sampled to every pixel
//   egc_APhPyrTrf, egc_AbsPyrTrf   frequency domain, sub-sampled responses kept
//   egc_APhSpcTrf                  spatial domain, on request
//
// The frequency-domain ones need square images whose side is a power of two; they prepare their
// kernels once per bank and image side.
#pragma once

#include "pictor/face_toolkit/egc/cue_images.h"
#include "pictor/face_toolkit/egc/frq_trafo.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/evc/cue_image.h"

namespace pictor {

// The transform for jets of the class (or derived) at a precision: for magnitude jets 0 is the
// pyramidal one, 1 the homogeneous one, 2 the pyramidal one at 1/256 pixel, others the spatial
// one; for magnitude-phase jets 0 is pyramidal, 1 homogeneous, others spatial. Other classes throw.
ebs_ObjectPtr egc_createTrafo(const ebs_ClassId& cueClass, const egc_GaborParam& gaborParam,
                              int32_t precision);

// What the transforms share: the bank and, for the frequency-domain ones, the prepared kernels.
class egc_JetTrafo : public evc_Trafo {
 public:
  const egc_GaborParam& gaborParam() const { return gaborParamE; }
  void gaborParam(const egc_GaborParam& gaborParam) {
    gaborParamE = gaborParam;
    initializedE = false;
  }

  // Same class, equal banks, and kernels prepared for the same side unless either has none.
  bool matches(const evc_Trafo& other) const override;
  bool equals(const ebs_Object& other) const override;

 protected:
  // The stream form and copies: the bank; kernels are prepared anew.
  template <class Trafo>
  static void describeCommon(ebs_Schema<Trafo>& s);

  // Throws unless the output is of the class (or derived) that the transform makes.
  void checkOutput(const evc_CueImage& output, const char* signature) const;
  // Prepares the kernels for the image's side unless they are.
  void prepare(const eim_Image& image) const;
  // The image's spectrum, and the response of one wavelet.
  void takeSpectrum(const eim_Image& image) const;
  void filter(int32_t wavelet, eim_Image& response) const;

  egc_GaborParam gaborParamE;
  mutable bool initializedE = false;
  mutable egc_FrqTrafo frqTrafoE;
  mutable eim_ComplexImage spectrumE;
};

class egc_APhHomTrf : public egc_JetTrafo {
  EBS_CLASS(egc_APhHomTrf, evc_Trafo);

 public:
  egc_APhHomTrf() = default;
  const ebs_ClassId& cueImageClassId() const override;
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& output) const override;

 private:
  mutable eim_AbsPhaseImage rawE;
  mutable ebs_AbsPhaseArr rowE;
};

class egc_AbsHomTrf : public egc_JetTrafo {
  EBS_CLASS(egc_AbsHomTrf, evc_Trafo);

 public:
  egc_AbsHomTrf() = default;
  const ebs_ClassId& cueImageClassId() const override;
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& output) const override;

 private:
  mutable eim_FloatImage rawE;
  mutable ebs_FloatArr rowE;
};

class egc_APhPyrTrf : public egc_JetTrafo {
  EBS_CLASS(egc_APhPyrTrf, evc_Trafo);

 public:
  egc_APhPyrTrf() = default;
  const ebs_ClassId& cueImageClassId() const override;
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& output) const override;

  // Gives each sample of a t x t response of an N-wide image the phase of the carrier at its
  // full-resolution place, so that interpolation works on the residual.
  static void phaseCorrection(eim_AbsPhaseImage& response, const ets_Float2DVec& offset,
                              int32_t imageWidth);

 private:
  mutable ets_Float2DVecArr kOffsetArrE;
};

class egc_AbsPyrTrf : public egc_JetTrafo {
  EBS_CLASS(egc_AbsPyrTrf, evc_Trafo);

 public:
  egc_AbsPyrTrf() = default;
  const ebs_ClassId& cueImageClassId() const override;
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& output) const override;
  bool matches(const evc_Trafo& other) const override;

  bool subPixelPrecisionE = false;
};

class egc_APhSpcTrf : public egc_JetTrafo {
  EBS_CLASS(egc_APhSpcTrf, evc_Trafo);

 public:
  egc_APhSpcTrf() = default;
  const ebs_ClassId& cueImageClassId() const override;
  // Hands the image to the output, which computes jets when asked.
  evc_CueImage& transform(const eim_Image& image, evc_CueImage& output) const override;
  bool matches(const evc_Trafo& other) const override;
};

}  // namespace pictor
