// Callback objects that are either one-shot, deleting themselves when run, or permanent.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "base/logging.h"

#pragma push_macro("LOG_SOURCE")
#undef LOG_SOURCE
#define LOG_SOURCE "base/port/callback"

namespace base {

template <typename Result, typename... Arguments>
class ResultCallback {
 public:
  virtual ~ResultCallback() = default;

  virtual bool IsRepeatable() const { return false; }

  // Fatal for a one-shot callback.
  virtual void CheckIsRepeatable() const {}

  virtual Result Run(Arguments... arguments) = 0;
};

template <typename Result, typename Argument>
using ResultCallback1 = ResultCallback<Result, Argument>;

using Closure = ResultCallback<void>;

namespace callback_internal {

template <bool kRepeatable, typename Function, typename... Arguments>
class FunctionCallback final
    : public ResultCallback<std::invoke_result_t<Function&, Arguments...>, Arguments...> {
 public:
  using Result = std::invoke_result_t<Function&, Arguments...>;

  explicit FunctionCallback(Function function) : function_(std::move(function)) {}

  bool IsRepeatable() const override { return kRepeatable; }

  void CheckIsRepeatable() const override {
    constexpr bool kIsClosure = std::is_base_of_v<Closure, FunctionCallback>;
    LOG_IF(FATAL, !kRepeatable) << "A " << (kIsClosure ? "Closure" : "ResultCallback")
                                << " made with NewCallback() is not a repeatable callback!";
  }

  Result Run(Arguments... arguments) override {
    const std::unique_ptr<FunctionCallback> spent(kRepeatable ? nullptr : this);
    return function_(std::forward<Arguments>(arguments)...);
  }

 private:
  Function function_;
};

}  // namespace callback_internal

// A one-shot callback, which owns itself until it is run.
template <typename... Arguments, typename Function>
auto* NewCallback(Function function) {
  return new callback_internal::FunctionCallback<false, Function, Arguments...>(
      std::move(function));
}

// A callback that may be run any number of times: NewPermanentCallback<int>([](int n) { ... }).
template <typename... Arguments, typename Function>
auto NewPermanentCallback(Function function) {
  return std::make_unique<callback_internal::FunctionCallback<true, Function, Arguments...>>(
      std::move(function));
}

}  // namespace base

#pragma pop_macro("LOG_SOURCE")
