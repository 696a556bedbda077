// The library's one exported function.

#include <skyra/java_wrappers.h>
#include <skyra/runtime.h>

#include "mirroring/contract.h"
#include "mirroring/logger.h"
#include "mirroring/service.h"
#include "mirroring/service_natives.h"

#undef LOG_SOURCE
#define LOG_SOURCE "third_party/brevin_mirroring_native_libs/JSkyraService"

namespace {

constexpr const char* kLogTag = mirroring::JSkyraService::kLogTag;

constexpr struct {
  const char* name;
  int (*initClass)(JNIEnv*);
} kJavaWrappers[] = {
    {"MyMediaCodec", skyra::MyMediaCodec::InitClass},
    {"MyMediaFormat", skyra::MyMediaFormat::InitClass},
    {"MyAudioRecord", skyra::MyAudioRecord::InitClass},
    {"MyContext", skyra::MyContext::InitClass},
    {"MyDisplayManager", skyra::MyDisplayManager::InitClass},
    {"MyVirtualDisplay", skyra::MyVirtualDisplay::InitClass},
    {"MyWifiManager", skyra::MyWifiManager::InitClass},
    {"MyBundle", skyra::MyBundle::InitClass},
};

jint refuseToLoad(const char* subject, const char* failure) {
  __android_log_print(ANDROID_LOG_ERROR, kLogTag, "ERROR: %s %s", subject, failure);
  return JNI_ERR;
}

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  skyra::AndroidRuntime::setJavaVM(vm);

  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) {
    return refuseToLoad("GetEnv", "failed\n");
  }
  MIRRORING_CHECK(env != NULL);

  if (mirroring::register_JSkyraLogger(env) < 0) {
    return refuseToLoad("JSkyraLogger", "native registration failed\n");
  }
  if (mirroring::register_JSkyraService(env) < 0) {
    return refuseToLoad("JSkyraService", "native registration failed\n");
  }
  for (const auto& wrapper : kJavaWrappers) {
    if (wrapper.initClass(env) != 0) return refuseToLoad(wrapper.name, "failed to initialize.");
  }
  return JNI_VERSION_1_4;
}
