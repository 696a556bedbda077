#include "pictor/pipelines/frame/pipeline.h"

#include <algorithm>
#include <cstring>

#include "pictor/pipelines/frame/runtime.h"

namespace pictor::pipelines {
namespace {

using BufferCheck = int (BufferArgument::*)() const;

constexpr BufferCheck kValidationOrder[] = {
    &BufferArgument::CheckElementSize, &BufferArgument::CheckAccess,
    &BufferArgument::CheckConstraints, &BufferArgument::CheckSizes,
    &BufferArgument::CheckHostMemory,
};

int CheckEach(const Arguments& buffers, BufferCheck check) {
  for (const BufferArgument* buffer : buffers) RETURN_IF_FAILED((buffer->*check)());
  return kSuccess;
}

int AnswerBoundsQuery(const Arguments& buffers) {
  RETURN_IF_FAILED(CheckEach(buffers, &BufferArgument::CheckQueryIsAnswerable));
  for (const BufferArgument* buffer : buffers) {
    if (buffer->IsBoundsQuery()) buffer->AnswerQuery();
  }
  return kSuccess;
}

int CheckParameters(std::vector<ParameterRange> parameters) {
  std::sort(parameters.begin(), parameters.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.name(), b.name()) > 0; });
  for (const ParameterRange& parameter : parameters) RETURN_IF_FAILED(parameter.Check());
  return kSuccess;
}

}  // namespace

int ParameterRange::Check() const {
  if (!(value_ <= max_)) {
    return integral_
               ? halide_error_param_too_large_i64(nullptr, name_, int64_t(value_), int64_t(max_))
               : halide_error_param_too_large_f64(nullptr, name_, value_, max_);
  }
  if (value_ < min_) {
    return integral_
               ? halide_error_param_too_small_i64(nullptr, name_, int64_t(value_), int64_t(min_))
               : halide_error_param_too_small_f64(nullptr, name_, value_, min_);
  }
  return kSuccess;
}

int RunPipeline(Arguments buffers, std::vector<ParameterRange> parameters,
                const std::function<int()>& produce) {
  RETURN_IF_FAILED(CheckNotNull(buffers));
  std::sort(buffers.begin(), buffers.end(),
            [](const auto* a, const auto* b) { return std::strcmp(a->name(), b->name()) < 0; });
  if (std::any_of(buffers.begin(), buffers.end(), std::mem_fn(&BufferArgument::IsBoundsQuery))) {
    return AnswerBoundsQuery(buffers);
  }
  for (BufferCheck check : kValidationOrder) RETURN_IF_FAILED(CheckEach(buffers, check));
  RETURN_IF_FAILED(CheckParameters(std::move(parameters)));
  return produce();
}

int RunPipeline(Arguments buffers, const std::function<int()>& produce) {
  return RunPipeline(std::move(buffers), {}, produce);
}

int CheckNotNull(const Arguments& buffers) {
  return CheckEach(buffers, &BufferArgument::CheckNotNull);
}

int CheckExplicitBounds(const char* stage, const char* variable, Interval domain,
                        Interval required) {
  if (domain.Contains(required)) return kSuccess;
  return halide_error_explicit_bounds_too_small(nullptr, stage, variable, domain.first, domain.last,
                                                required.first, required.last);
}

}  // namespace pictor::pipelines
