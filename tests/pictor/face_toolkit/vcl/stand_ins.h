// Classifiers with answers set by the test, for the tests of what runs classifiers.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/vcl/classifiers.h"

namespace pictor {

class FixedClassifier : public vcl_BinClassifier {
  EBS_CLASS(FixedClassifier, vcl_BinClassifier);

 public:
  FixedClassifier() = default;
  FixedClassifier(float score, const char* tag) : scoreE(score), tagE(tag) {}

  const char* classTag() const override { return tagE.c_str(); }
  float process(const eim_Image&, const egp_SpatialGraph&) const override {
    ++callsE;
    return scoreE;
  }

  float scoreE = 0;
  ebs_String tagE;
  mutable int32_t callsE = 0;
};

// Scores a face by its picture's width and its number of landmarks.
class SizeClassifier : public vcl_BinClassifier {
  EBS_CLASS(SizeClassifier, vcl_BinClassifier);

 public:
  SizeClassifier() = default;
  const char* classTag() const override { return "size"; }
  float process(const eim_Image& image, const egp_SpatialGraph& graph) const override;
};

class FixedSwitch : public vcl_Switch {
  EBS_CLASS(FixedSwitch, vcl_Switch);

 public:
  FixedSwitch() = default;
  explicit FixedSwitch(int32_t choice) : choiceE(choice) {}

  int32_t process(const egp_SpatialGraph&) const override { return choiceE; }

  int32_t choiceE = 0;
};

// Gives its values, the first largest as the winner when asked; a winning value only when
// `reportsValueE`.
class FixedMultiClassifier : public vcl_MultiClassifier {
  EBS_CLASS(FixedMultiClassifier, vcl_MultiClassifier);

 public:
  FixedMultiClassifier() = default;

  int32_t numberOfClasses() const override { return valuesE.size(); }
  const char* classTag(int32_t index) const override {
    return index == 0 ? "first" : index == 1 ? "second" : "other";
  }
  float process(const eim_Image&, const egp_SpatialGraph&, ebs_FloatArr& values, int32_t* index,
                float* value) const override {
    values = valuesE;
    if (index) *index = valuesE.empty() ? -1 : 0;
    for (int32_t i = 0; i < valuesE.size(); ++i) {
      if (index && valuesE[i] > valuesE[*index]) *index = i;
    }
    if (value && reportsValueE && index && *index >= 0) *value = valuesE[*index];
    return 0.25f;
  }

  ebs_FloatArr valuesE;
  bool reportsValueE = true;
};

}  // namespace pictor
