// The toolkit's small feed-forward networks: what every network, node and layer offers.
//
// A network maps a float array to activities between 0 and 1. Networks that can learn do so from
// single samples (`learn`) or from weighted sample sets (`batchLearn`); the others refuse with an
// ert_Error that names their class. Networks keep working data between calls (the activities of
// the last recall), so one network serves one caller at a time.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class egr_Graphics;
class enn_LearnParam;

class enn_Net : public ebs_Object {
  EBS_CLASS(enn_Net, ebs_Object);

 public:
  enn_Net() = default;

  virtual int32_t inNodes() const = 0;
  virtual int32_t outNodes() const = 0;

  // Diagnostic drawing, into the surface from (x, y) on or into a rectangle of it.
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const;
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                     int32_t height) const;

  // The output activities for an input, valid until the next recall.
  virtual const ebs_FloatArr& recall(const ebs_Object& input) const;

  // The first output activity.
  virtual float recallValue(const ebs_Object& input) const;

  // One training step towards the reference outputs. Both return the outputs of the recall before
  // the step.
  virtual const ebs_FloatArr& learn(const ebs_Object& input, const ebs_FloatArr& reference,
                                    const enn_LearnParam& param);
  virtual float learn(const ebs_Object& input, float reference, const enn_LearnParam& param);

  // Trains on sample i of `samples` (an array object, see enn_getElement) towards reference i,
  // weighted by weight i, epoch after epoch while the weighted squared error falls. Returns the
  // last epoch's error. The weights decide the number of samples; the samples and references must
  // have that many.
  virtual float batchLearn(const ebs_Object& samples, const ebs_FloatArrArr& references,
                           const ebs_FloatArr& weights, const enn_LearnParam& param);
  virtual float batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                           const ebs_FloatArr& weights, const enn_LearnParam& param);

  // The same with equal weights that sum to 1.
  virtual float batchLearn(const ebs_Object& samples, const ebs_FloatArrArr& references,
                           const enn_LearnParam& param);
  virtual float batchLearn(const ebs_Object& samples, const ebs_FloatArr& references,
                           const enn_LearnParam& param);
};

// A network with one output.
class enn_Node : public enn_Net {
  EBS_CLASS(enn_Node, enn_Net);

 public:
  enn_Node() = default;

  using enn_Net::paint;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const override;
  void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
             int32_t height) const override;

  // The output for an input array, which the node keeps as its activity.
  virtual float activity(const ebs_FloatArr& input) const = 0;
};

// A row of units fed by the same inputs.
class enn_Layer : public ebs_Object {
  EBS_CLASS(enn_Layer, ebs_Object);

 public:
  enn_Layer() = default;

  virtual int32_t inNodes() const = 0;
  virtual int32_t outNodes() const = 0;

  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const;
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                     int32_t height) const;

  // The activities of the units for an input, valid until the next recall.
  virtual const ebs_FloatArr& recall(const ebs_FloatArr& input) = 0;
};

// The activator type of old streams: 1 for "enn_S_ACTIVATOR", 2 for "enn_Z_ACTIVATOR"; any other
// name throws.
int32_t enn_activatorType(const ebs_String& name);

}  // namespace pictor
