// The protocol that every image pipeline follows.
//
// A pipeline is one function: inputs first, outputs last, images as buffer_t. It keeps no state, so
// calls may run side by side. It returns 0 or a code of status.h; a failure is also written to the
// Android log under the tag "halide", and never ends the process.
//
// A descriptor without host pointer and device handle is a bounds query: the pipeline writes the
// region that it needs into every such descriptor and returns 0 without computing anything.
#pragma once

#include <functional>
#include <vector>

#include "pictor/pipelines/frame/argument.h"
#include "pictor/pipelines/frame/status.h"

namespace pictor::pipelines {

// The bounds of a scalar parameter, both included. Not-a-number counts as too large: it
// would pass both float comparisons and reach the stages' float-to-integer conversions (the
// vignette's ring columns, for one), whose result for it is undefined.
class ParameterRange {
 public:
  ParameterRange(const char* name, int value, int min, int max)
      : name_(name), integral_(true), value_(value), min_(min), max_(max) {}
  ParameterRange(const char* name, float value, float min, float max)
      : name_(name), integral_(false), value_(value), min_(min), max_(max) {}

  const char* name() const { return name_; }
  int Check() const;

 private:
  const char* name_;
  bool integral_;
  double value_;
  double min_;
  double max_;
};

// The buffers of a call, in the order of the pipeline's parameters.
using Arguments = std::vector<const BufferArgument*>;

// Refuses null buffers, answers a bounds query, or validates the call and returns the status of
// `produce`. Validation goes kind by kind (element size, access, constraints, sizes), each over the
// buffers in name order, and ends with the parameters in descending name order; it leaves the
// outputs untouched.
int RunPipeline(Arguments buffers, std::vector<ParameterRange> parameters,
                const std::function<int()>& produce);
int RunPipeline(Arguments buffers, const std::function<int()>& produce);

// The first step of RunPipeline() alone, for a pipeline that must consult other pipelines to learn
// its regions.
int CheckNotNull(const Arguments& buffers);

// Fails when more is asked of `stage` along `variable` than the fixed domain on which it is
// defined.
int CheckExplicitBounds(const char* stage, const char* variable, Interval domain,
                        Interval required);

}  // namespace pictor::pipelines
