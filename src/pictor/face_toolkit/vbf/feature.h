// Bit features score one window of a bit image from its column words (bit k of word c is window
// row k of column c) and answer with an activity; above 0 means "face". Cascades and sequences
// chain features into boosted stages with early rejection; the classifier-list features below
// compare column words with stored patterns by population counts.
//
// Readers check that the stored arrays fit the window and the classifier counts, so that an
// evaluation never reads outside the window's column words or the model's arrays.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class vbf_Feature : public ebs_Object {
  EBS_CLASS(vbf_Feature, ebs_Object);

 public:
  vbf_Feature() = default;

  virtual int32_t patchWidth() const = 0;
  virtual int32_t patchHeight() const = 0;
  // The window's score; `columns` points at the word of its left column.
  virtual float activity(const uint32_t* columns) const = 0;
};

// The number of set bits, in parallel over pairs, nibbles and bytes (the target has no
// population-count instruction).
inline int32_t vbf_popcount(uint32_t word) {
  word -= (word >> 1) & 0x55555555u;
  word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
  word = (word + (word >> 4)) & 0x0F0F0F0Fu;
  return static_cast<int32_t>((word * 0x01010101u) >> 24);
}

// Throws under the class's reader unless the window is at least 0 x 0 and at most 32 rows high.
void vbf_checkPatch(const char* className, int32_t width, int32_t height);
// Throws under the class's reader unless the array holds `count` values.
void vbf_checkCount(const char* className, const char* array, int64_t size, int64_t count);

// What cascades and sequences share: the stages, one threshold per stage, and the evaluation of
// their first stages.
class vbf_StagedFeature : public vbf_Feature {
 public:
  int32_t patchWidth() const override;
  int32_t patchHeight() const override;
  float activity(const uint32_t* columns) const override {
    return activity(columns, featureArrE.size());
  }

  // The score of the first `stages` stages alone, as if there were no others.
  float activity(const uint32_t* columns, int32_t stages) const;
  int32_t stageCount() const { return featureArrE.size(); }

  ebs_ObjectArr featureArrE;  // of vbf_Feature, in evaluation order
  ebs_FloatArr thrArrE;

 protected:
  // Throws under the class's reader unless every stage is a feature that fits stage 0's window and
  // every stage has its threshold (and weight, when there are weights).
  void checkStages(const char* className, const ebs_FloatArr* weights) const;
  virtual float weight(int32_t stage) const { return 1; }
};

// The margin of a stage is its activity less its threshold. The margins add up from -n; the first
// negative one ends the sum. The score is half the sum over n, n added back when every stage
// passed, so only a window that passes every stage scores 0 or more.
class vbf_Cascade : public vbf_StagedFeature {
  EBS_CLASS(vbf_Cascade, vbf_Feature);

 public:
  vbf_Cascade() = default;

  ebs_String infoE;
};

// A cascade whose margins are weighted when they add up (the early exit still tests the margin).
class vbf_Sequence : public vbf_StagedFeature {
  EBS_CLASS(vbf_Sequence, vbf_Feature);

 public:
  vbf_Sequence() = default;

  ebs_FloatArr wgtArrE;  // one per stage; empty: 1 everywhere
  ebs_StringList infoListE;

 protected:
  float weight(int32_t stage) const override { return wgtArrE.empty() ? 1 : wgtArrE[stage]; }
};

// Classifiers of masked Hamming distances over all columns: each votes its weight for a distance
// not above its threshold and against otherwise.
class vbf_FullFeature : public vbf_Feature {
  EBS_CLASS(vbf_FullFeature, vbf_Feature);

 public:
  vbf_FullFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint32_t* columns) const override;

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  ebs_IntArr mpArrE;     // per classifier and column: mask, pattern
  ebs_ShortArr thrArrE;  // per classifier
  ebs_FloatArr ffcArrE;  // per classifier: its weight
};

// Classifiers of Hamming distances of whole column words: plus the weight for a distance not above
// the threshold, minus it otherwise; the sum scaled by the activity factor.
class vbf_CoverFeature : public vbf_Feature {
  EBS_CLASS(vbf_CoverFeature, vbf_Feature);

 public:
  vbf_CoverFeature() = default;

  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }
  float activity(const uint32_t* columns) const override;

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  ebs_IntArr ptnArrE;    // per classifier: one pattern word per column
  ebs_ShortArr tfcArrE;  // per classifier: threshold, weight
  float activityFactorE = 0;
};

// Weak classifiers on 8 rows of one column (1 x 8) or 4 rows of two neighbouring columns (2 x 4),
// each a triple (column | shift << 8, pattern | threshold << 8, weight).
class vbf_LooseFeature : public vbf_Feature {
 public:
  int32_t patchWidth() const override { return patchWidthE; }
  int32_t patchHeight() const override { return patchHeightE; }

  int32_t patchWidthE = 0;
  int32_t patchHeightE = 0;
  ebs_ShortArr dataE;
  float activityFactorE = 0;

  // Throws under the class's reader unless the data are whole triples whose columns (and their
  // right neighbours, for `columns` 2) lie in the window.
  void checkData(const char* className, int32_t columns) const;

 protected:
  template <class Bits>
  float score(const uint32_t* columns, Bits bits) const;
};

class vbf_Loose1x8Feature : public vbf_LooseFeature {
  EBS_CLASS(vbf_Loose1x8Feature, vbf_Feature);

 public:
  vbf_Loose1x8Feature() = default;
  float activity(const uint32_t* columns) const override;
};

class vbf_Loose2x4Feature : public vbf_LooseFeature {
  EBS_CLASS(vbf_Loose2x4Feature, vbf_Feature);

 public:
  vbf_Loose2x4Feature() = default;
  float activity(const uint32_t* columns) const override;
};

}  // namespace pictor
