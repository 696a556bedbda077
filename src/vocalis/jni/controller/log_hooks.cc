#include "vocalis/jni/controller/log_hooks.h"

#include <android/log.h>
#include <google/protobuf/stubs/logging.h>

#include <string>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/api/tts_controller_jni"

namespace speech::tts {
namespace {

namespace protobuf = google::protobuf;

void FenraLogToAndroid(int level, const char* tag, const char* text) {
  // The six levels are the platform's six priorities, in the same order.
  const bool is_known = level >= fenra::kFenraVerbose && level <= fenra::kFenraFatal;
  __android_log_write(is_known ? ANDROID_LOG_VERBOSE + level : ANDROID_LOG_DEBUG, tag, text);
}

void ProtobufLogToLogMessage(protobuf::LogLevel level, const char* file, int line,
                             const std::string& message) {
  if (level == protobuf::LOGLEVEL_INFO) return;
  int severity = base::kLogERROR;
  if (level == protobuf::LOGLEVEL_WARNING) severity = base::kLogWARNING;
  if (level == protobuf::LOGLEVEL_FATAL) severity = base::kLogFATAL;
  LOG_AT(severity) << file << ":" << line << " - " << message;
}

}  // namespace

void InstallLogHooks() {
  fenra::SetFenraLogCallback(FenraLogToAndroid);
  protobuf::SetLogHandler(ProtobufLogToLogMessage);
}

}  // namespace speech::tts
