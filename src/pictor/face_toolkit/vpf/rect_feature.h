// Boosted rectangle classifiers on an integral image. Each weak classifier sums weighted rectangle
// sums of the window, normalises them by the window's inverse standard deviation, quantises the
// value into a table bin and answers the table's entry. With rejection thresholds the classifiers
// form a cascade of stages that a window must pass one after the other.
//
// Corner indices address the (w + 1) x (h + 1) integral image of the window: y * (w + 1) + x, four
// per rectangle in the order top left, top right, bottom left, bottom right.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/vpf/feature.h"

namespace pictor {

// A rejection threshold at or below this closes no stage.
constexpr double vpf_kNoStage = -1e20;

// The table bin of a value: rounded to nearest, ties to even, and clamped to [0, size - 1]. A
// value beyond the int16 range takes the nearer end too, where wrapping it into 16 bits would send
// a strong response to a bin at the other end of the table.
int32_t vpf_tableBin(float value, int32_t size);

class vpf_RectFeature : public vpf_Feature {
  EBS_CLASS(vpf_RectFeature, vpf_Feature);

 public:
  vpf_RectFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  // The detectors' path: rectangle sums from an integral image with any row stride. A cascade
  // answers -1 / (k + 1) when stage k rejects, else the mean margin of the stages. Each stage
  // judges the running sum of all classifiers so far.
  float activity(const uint32_t* integral, int32_t stride, float invDev) const override;

  // The patch's own integral image, with every classifier checked against its rejection entry;
  // `average` is not used.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  // The same on an integral image of stride w + 1.
  float patchActivity(const uint32_t* integral, float invDev) const;

  void rotateRight90() override;
  void rotateLeft90() override;
  void mirrorX() override;
  void mirrorY() override;

  int32_t classifierCount() const { return cntArrE.size(); }

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t tblSizeE = 0;  // entries of each activity table
  ebs_ShortArr idxArrE;  // four corner indices per rectangle
  ebs_ShortArr cntArrE;  // rectangles of each classifier
  ebs_FloatArr wgtArrE;  // one weight per rectangle
  ebs_FloatArr thrArrE;  // one threshold per classifier
  ebs_FloatArr actArrE;  // tblSizeE entries per classifier
  ebs_FloatArr rejArrE;  // per classifier a stage threshold or vpf_kNoStage; empty: no cascade
  float trainFalsePositivesE = 1;
  float trainFalseNegativesE = 0;
  float testFalsePositivesE = 1;
  float testFalseNegativesE = 0;

 private:
  // Throws unless the arrays fit each other and every corner lies in the window: a model file
  // that breaks this would be evaluated with reads beyond the arrays and the integral image.
  void check() const;
  void invalidate();
  void prepareOffsets(int32_t stride) const;
  void prepareStages() const;
  // The output of classifier i, whose rectangles start at `rect`, with corners at `offsets`.
  template <class Index>
  float classifier(int32_t i, int32_t rect, const uint32_t* integral, const Index* offsets,
                   float invDev) const;
  // Moves every rectangle by map(x1, y1, x2, y2) into a window of the new size.
  template <class Map>
  void transform(int32_t newWidth, int32_t newHeight, Map map, const char* signature);

  mutable int32_t strideE = -1;  // the stride that offsetsE was built for
  mutable ebs_IntArr offsetsE;   // corner offsets for that stride
  mutable bool stagesReadyE = false;
  mutable ebs_IntArr stageEndsE;  // one past each stage's last classifier
  mutable ebs_FloatArr stageThresholdsE;
};

// A rectangle feature as one array of 16-bit values, evaluated in fixed point.
class vpf_CompactRectFeature : public vpf_Feature {
  EBS_CLASS(vpf_CompactRectFeature, vpf_Feature);

 public:
  vpf_CompactRectFeature() = default;
  explicit vpf_CompactRectFeature(const vpf_RectFeature& feature) { *this = feature; }

  // Compaction. Only the cascade's stages are kept: a cascade whose thresholds close no stage
  // compacts to none; a feature without a cascade becomes one stage of all its classifiers.
  vpf_CompactRectFeature& operator=(const vpf_RectFeature& feature);
  using vpf_Feature::operator=;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  // The integral image's row stride times the largest window offset must fit in an int32; the
  // inverse deviation must be at most 1 (a contrast limit of at least 1).
  float activity(const uint32_t* integral, int32_t stride, float invDev) const override;
  // Not available: throws.
  float activity(const uint8_t* patch, int32_t imageWidth, float average,
                 float invDev) const override;
  using vpf_Feature::activity;

  void rotateRight90() override;
  void rotateLeft90() override;
  void mirrorX() override;
  void mirrorY() override;

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  int32_t tblSizeE = 0;
  // Weight scale (Q14), stage count, then per stage its classifier count and per classifier its
  // rectangle count, the rectangles (x, y, width, height, weight in Q10), the threshold (Q10,
  // less one half) and the table.
  ebs_ShortArr dataE;
  float actAdjustE = 1;  // from table units back to activity

 private:
  // Throws unless the data walks out exactly, with every rectangle in the window: walking data
  // that does not would read beyond it and beyond the integral image.
  void check() const;
  // Calls visit(rect) with a pointer to each rectangle's five values.
  template <class Visit>
  void forEachRect(Visit visit);
  void requireData(const char* signature) const;
};

}  // namespace pictor
