// The gender decision modules of a face pipeline, behind a finder and a landmarker. Both write the
// carrier item epi_CLASS_INFO: a new ebs_ObjectSet with the ebs_FloatObj values of the two classes
// under ids 1 and 2, which add up to 1.
//
// - `vgc_Classifier` averages the weighted scores s of its gender features, in (-1, 1) for the
//   bounded ones, and gives class 1 (1 - s) / 2 and class 2 (1 + s) / 2.
// - `vgc_VclClassifier` runs any binary face classifier, whose score p in 0 ... 1 goes to class 1
//   (class type 2: to class 2).
//
// A failing module writes nothing.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class vgc_Classifier : public epi_Module {
  EBS_CLASS(vgc_Classifier, epi_Module);

 public:
  vgc_Classifier() = default;

  void inProcess() const override;

  // Gives every feature the weight 1 / n unless each has one; reading does so.
  void prepare();

  // The weights that a run uses, and sums to divide by: the weight arr, or 1 / n each while it
  // does not fit the features.
  ebs_FloatArr weights() const;

  // vgc_RectGenderFeature, vgc_GaborGenderFeature or vgc_LogLossGaborFeature; others count 0.
  ebs_ObjectArr genderFeatureArrE;
  ebs_FloatArr weightArrE;  // one per feature
};

class vgc_VclClassifier : public epi_Module {
  EBS_CLASS(vgc_VclClassifier, epi_Module);

 public:
  vgc_VclClassifier() = default;

  static constexpr int32_t kSwappedClasses = 2;

  void inProcess() const override;

  void resolveFileRefs() override { binClassifierE.resolveFileRefs(); }
  void releaseBuffers() override { binClassifierE.releaseBuffers(); }

  ebs_ObjectRef binClassifierE;  // a vcl_BinClassifier
  int32_t classTypeE = 0;        // kSwappedClasses gives the score to class 2
  bool passColorImageE = false;  // luma and chroma together when the carrier has chroma
};

}  // namespace pictor
