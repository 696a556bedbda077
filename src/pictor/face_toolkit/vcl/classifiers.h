// What a face classifier is, apart from how it computes. A binary classifier scores the face that
// an image shows at a landmark graph; a multi-class classifier gives one value per class and the
// winner; a switch picks one of a few alternatives by a small integer.
//
// Two classifiers are built here from others: `vcl_MultiBinClassifier` maps the scores of several
// binary classifiers to one, and `vcl_BinSwitch` thresholds another switch or classifier.
// Classifiers are filled from module files and then used read-only.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

class egp_SpatialGraph;
class eim_Image;

class vcl_BinClassifier : public ebs_Object {
  EBS_CLASS(vcl_BinClassifier, ebs_Object);

 public:
  vcl_BinClassifier() = default;

  // The tag under which pipelines file the score; null or empty for none.
  virtual const char* classTag() const = 0;

  // The score of the face that the image shows at the graph.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& graph) const = 0;
};

class vcl_MultiClassifier : public ebs_Object {
  EBS_CLASS(vcl_MultiClassifier, ebs_Object);

 public:
  vcl_MultiClassifier() = default;

  virtual int32_t numberOfClasses() const = 0;
  virtual const char* classTag(int32_t classIndex) const = 0;

  // Fills one value per class and, where the pointers are not null, the winning class and its
  // value; returns the overall confidence.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& graph,
                        ebs_FloatArr& classValues, int32_t* classIndex,
                        float* classValue) const = 0;
};

class vcl_Switch : public ebs_Object {
  EBS_CLASS(vcl_Switch, ebs_Object);

 public:
  vcl_Switch() = default;

  // The number of distinct results; -1 when not known.
  virtual int32_t outputs() const { return -1; }
  virtual ebs_String switchTag() const { return {}; }

  // The choice for a graph; the base has none and throws.
  virtual int32_t process(const egp_SpatialGraph& graph) const;
  // The choice for a face; the base asks the graph alone.
  virtual int32_t process(const eim_Image& image, const egp_SpatialGraph& graph) const {
    return process(graph);
  }
};

// Feeds the scores of its classifiers, in order, to a scalar map.
class vcl_MultiBinClassifier : public vcl_BinClassifier {
  EBS_CLASS(vcl_MultiBinClassifier, vcl_BinClassifier);

 public:
  vcl_MultiBinClassifier() = default;

  const char* classTag() const override { return classTagE.c_str(); }

  // Throws when the scalar map is missing or is none.
  float process(const eim_Image& image, const egp_SpatialGraph& graph) const override;

  // vcl_BinClassifiers. A module file may list binary classifier modules here: reading puts
  // their classifiers in their place.
  ebs_ObjectArr classifierArrE;
  ebs_ObjectRef scalarMapE;  // an ets_ScalarMap
  ebs_String classTagE;

 private:
  void unwrapModules();
};

// 1 when the processor's result meets the decision, else 0. A switch meets it when its result
// equals the decision rounded to the nearest integer (halves to even), a binary classifier when its
// score is at least the decision.
class vcl_BinSwitch : public vcl_Switch {
  EBS_CLASS(vcl_BinSwitch, vcl_Switch);

 public:
  vcl_BinSwitch() = default;

  int32_t outputs() const override { return 2; }

  // Both throw without a processor and for a processor they cannot ask; the graph form asks
  // switches only.
  int32_t process(const egp_SpatialGraph& graph) const override;
  int32_t process(const eim_Image& image, const egp_SpatialGraph& graph) const override;

  ebs_ObjectRef processorE;  // a vcl_Switch or a vcl_BinClassifier
  float decisionE = 0;
};

}  // namespace pictor
