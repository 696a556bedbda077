// The library throws nothing itself, but an allocation sized by bad data may.
#pragma once

#include <exception>

#include "vocalis/framework/status.h"

namespace sarno {

// The Res that `work` returns, or kStatusProcessingFailed with the text of what it throws.
template <typename Work>
Res CatchingExceptions(Work work) {
  try {
    return work();
  } catch (const std::exception& exception) {
    return Res(kStatusProcessingFailed, exception.what());
  }
}

}  // namespace sarno
