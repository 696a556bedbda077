#include "mirroring/logger.h"

#include <iterator>

#include "jni/exceptions.h"
#include "jni/strings.h"
#include "mirroring/contract.h"
#include "mirroring/names.h"
#include "mirroring/native_peer.h"

#undef LOG_SOURCE
#define LOG_SOURCE "third_party/brevin_mirroring_native_libs/JSkyraLogger"

namespace mirroring {
namespace {

using skyra::sp;

constexpr char kLogTag[] = "JSkyraLogger";
constexpr char kClassPath[] = "com/velmor/android/tarnel/brevin_mirroring/JSkyraLogger";

// Filled when the library is loaded.
struct {
  PeerField<JSkyraLogger> context;
  jfieldID descriptor = nullptr;
} gFields;

// Finds the members that the natives use. A lookup that fails ends the process when `fatal`, and
// otherwise gives false with an exception pending.
bool bindMembers(JNIEnv* env, bool fatal) {
  const jni::LocalRef loggerClass(env, env->FindClass(kClassPath));
  if (!MIRRORING_FOUND(loggerClass.get() != NULL, fatal)) return false;
  if (!MIRRORING_FOUND(gFields.context.find(env, loggerClass.get()), fatal)) return false;
  const jni::LocalRef descriptorClass(env, env->FindClass("java/io/FileDescriptor"));
  if (!MIRRORING_FOUND(descriptorClass.get() != NULL, fatal)) return false;
  gFields.descriptor = env->GetFieldID(descriptorClass.get(), skyra::kFileDescriptorField, "I");
  return MIRRORING_FOUND(gFields.descriptor != NULL, fatal);
}

// Loading binds the members already, so that a native called before this one finds them and does
// not use a null field; this finds the same again.
void native_init(JNIEnv* env, jclass) { bindMembers(env, /*fatal=*/true); }

void native_setup(JNIEnv* env, jobject thiz, jobject setupObject, jobject /*context*/,
                  jstring name) {
  jni::Guarded(env, [&] {
    if (name == nullptr) return throwIllegalState(env);
    // As the service hands its names to the stack.
    const auto text = ToName(env, name);
    if (text)
      gFields.context.set(env, thiz, new JSkyraLogger(env, thiz, setupObject, text->c_str()));
  });
}

void native_release(JNIEnv* env, jobject thiz) { gFields.context.set(env, thiz, nullptr); }

jboolean native_collectData(JNIEnv* env, jobject thiz, jobject fileDescriptor) {
  const sp<JSkyraLogger> logger = getJSkyraLogger(env, thiz);
  if (logger == nullptr) {
    throwIllegalState(env);
    return false;
  }
  if (fileDescriptor == nullptr) {
    throwIllegalArgument(env);
    return false;
  }
  return logger->collectData(env->GetIntField(fileDescriptor, gFields.descriptor));
}

}  // namespace

JSkyraLogger::JSkyraLogger(JNIEnv* env, jobject thiz, jobject setupObject, const char* name)
    : mLogger(new skyra::SkyraEventLogger(name)),
      mClass(env, jni::LocalRef(env, env->GetObjectClass(thiz)).get()),
      mObject(env, setupObject) {
  MIRRORING_CHECK(mClass.get() != NULL);
}

bool JSkyraLogger::collectData(int fd) {
  const ssize_t result = mLogger->collectData(fd);
  if (result < 0) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, "Failed to write log (%zd)", result);
  }
  return result >= 0;
}

sp<JSkyraLogger> getJSkyraLogger(JNIEnv* env, jobject thiz) {
  return gFields.context.get(env, thiz);
}

int register_JSkyraLogger(JNIEnv* env) {
  const JNINativeMethod methods[] = {
      nativeMethod("native_release", "()V", native_release),
      nativeMethod("native_init", "()V", native_init),
      nativeMethod("native_setup",
                   "(Ljava/lang/Object;Landroid/content/Context;Ljava/lang/String;)V",
                   native_setup),
      nativeMethod("native_finalize", "()V", native_release),
      nativeMethod("native_collectData", "(Ljava/io/FileDescriptor;)Z", native_collectData),
  };
  const int result = skyra::jniRegisterNativeMethods(env, kClassPath, methods, std::size(methods));
  return result < 0 || bindMembers(env, /*fatal=*/false) ? result : -1;
}

}  // namespace mirroring
