// The face classifiers of the local features. Each cuts a normalised face patch out of the image
// with its patch transform, slides its feature over every offset of a small square around the
// centred position, and turns the mean of the cascade confidences into a score.
//
// An evaluation that the cascade rejects counts with its confidence discounted by the stage base
// for every active stage that it missed, so that windows rejected late still count for something.
// The classifiers keep their work images between calls: one classifier must not be evaluated by
// two threads at once.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcl/classifiers.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

class vlf_Feature;

// The bordered patch that the classifiers scan, and its integral images.
class vlf_PatchScan {
 public:
  // Cuts the (width + 2 border) x (height + 2 border) work image out of the image with the
  // transform (a vde_ImageTrafo) and integrates it. Throws for an image that is no grey byte
  // image, a missing or wrong transform, and a work image that the transform made too small.
  void cut(const ebs_ObjectRef& trafo, const eim_Image& image, const egp_SpatialGraph& graph,
           const vlf_PatchSize& size, int32_t border, const char* signature);

  // Throws unless the feature's window fits the patch.
  void checkFits(const vlf_Feature& feature, const char* signature) const;

  // The number of offsets, (2 border + 1)^2.
  int32_t offsets() const { return (2 * borderE + 1) * (2 * borderE + 1); }

  // Calls visit(patch) with the patch at every offset, row after row.
  template <class Visit>
  void forEachOffset(Visit visit) {
    vlf_Patch patch;
    patch.setSize(sizeE, workE, sumE, squaredSumE);
    for (int32_t i = 0; i <= 2 * borderE; ++i) {
      for (int32_t j = 0; j <= 2 * borderE; ++j) {
        patch.place(j, i, workE, sumE, squaredSumE);
        visit(static_cast<const vlf_Patch&>(patch));
      }
    }
  }

  // The mean contribution of the feature over all offsets.
  float meanContribution(const vlf_Feature& feature, float stageBase);

 private:
  vlf_PatchSize sizeE;
  int32_t borderE = 0;
  eim_ByteImage workE;
  eim_IntImage sumE;
  eim_IntImage squaredSumE;
};

// The contribution of one evaluation on a fresh opinion: its confidence when accepted, and
// confidence * stage base^max(0, active stages - passed stages) when rejected.
float vlf_contribution(const vlf_Feature& feature, const vlf_Patch& patch, int32_t activeStages,
                       float stageBase);

// One feature, or with a switch one of a collection of them.
class vlf_BinClassifier : public vcl_BinClassifier {
  EBS_CLASS(vlf_BinClassifier, vcl_BinClassifier);

 public:
  vlf_BinClassifier() = default;

  const char* classTag() const override { return tagE.c_str(); }
  const ebs_String& tag() const { return tagE; }

  // The conf operator's value of the mean contribution, or the mean itself without one.
  float process(const eim_Image& image, const egp_SpatialGraph& graph) const override;

  ebs_String tagE;
  vlf_PatchSize patchSizeE;
  int32_t borderE = 0;           // search radius in pixels
  ebs_ObjectRef featureSwitchE;  // a vcl_Switch that picks one of the features, or none
  ebs_ObjectRef patchTrafoE;     // a vde_ImageTrafo
  ebs_ObjectRef featureE;        // a vlf_Feature, or an ebs_ObjectCollection of them with a switch
  float stageBaseE = 0;
  ebs_ObjectRef confOperatorE;  // an ets_ScalarOperator, or none

 private:
  const vlf_Feature& chosenFeature(const eim_Image& image, const egp_SpatialGraph& graph) const;

  mutable vlf_PatchScan scanE;
};

// The contribution of a positive feature less that of a negative one.
class vlf_BinSymClassifier : public vcl_BinClassifier {
  EBS_CLASS(vlf_BinSymClassifier, vcl_BinClassifier);

 public:
  vlf_BinSymClassifier() = default;

  const char* classTag() const override { return tagE.c_str(); }
  const ebs_String& tag() const { return tagE; }

  float process(const eim_Image& image, const egp_SpatialGraph& graph) const override;

  ebs_String tagE;
  vlf_PatchSize patchSizeE;
  int32_t borderE = 0;
  ebs_ObjectRef patchTrafoE;  // a vde_ImageTrafo
  ebs_ObjectRef posFeatureE;  // vlf_Feature
  ebs_ObjectRef negFeatureE;  // vlf_Feature, with as many active stages
  float stageBaseE = 0;
  ebs_ObjectRef confOperatorE;  // an ets_ScalarOperator, or none

 private:
  mutable vlf_PatchScan scanE;
};

// One raw output per feature, optionally mapped to the class outputs, each squashed to
// tanh((conf offset + conf factor * v) / 2).
class vlf_MultiClassifier : public vcl_MultiClassifier {
  EBS_CLASS(vlf_MultiClassifier, vcl_MultiClassifier);

 public:
  vlf_MultiClassifier() = default;

  int32_t numberOfClasses() const override { return tagListE.size(); }
  // Null for an index outside the tag list.
  const char* classTag(int32_t classIndex) const override;

  // The class values; the winner is the first largest. The winning value comes from the class
  // val map and is left as the caller set it without one. Returns the largest class value, or with
  // a class value pointer and a conf map the conf map's value.
  float process(const eim_Image& image, const egp_SpatialGraph& graph, ebs_FloatArr& classValues,
                int32_t* classIndex, float* classValue) const override;

  vlf_PatchSize patchSizeE;
  int32_t borderE = 0;
  ebs_ObjectRef patchTrafoE;  // a vde_ImageTrafo
  float stageBaseE = 0;
  ebs_ObjectRef featureArrE;  // an ebs_ObjectCollection of vlf_Features
  ebs_ObjectRef vectorMapE;   // an ets_VectorMap, or none
  float confFactorE = 0;
  float confOffsetE = 0;
  ebs_StringList tagListE;
  ebs_ObjectRef classValMapE;  // an ets_ScalarMap, or none
  ebs_ObjectRef confMapE;      // an ets_ScalarMap, or none

 private:
  mutable vlf_PatchScan scanE;
};

}  // namespace pictor
