// The record of the calls that the stand-in gets, which tests read from the platform log.
#pragma once

#include <android/log.h>

#include <sstream>

namespace skyra {

// Logs the call's name and arguments, separated by blanks.
template <typename Name, typename... Arguments>
void recordCall(const Name& name, const Arguments&... arguments) {
  std::ostringstream line;
  line << name;
  ((line << ' ' << arguments), ...);
  __android_log_write(ANDROID_LOG_DEBUG, "SkyraStack", line.str().c_str());
}

}  // namespace skyra
