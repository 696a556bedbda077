#include "pictor/jni/editor/java_class.h"

#include <stdexcept>

#include "base/logging.h"
#include "jni/exceptions.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {

void ThrowIfJavaRaised(JNIEnv* env) {
  if (!env->ExceptionCheck()) return;
  LOG(ERROR) << "Java exception occurred, but is not immediately handled.";
  throw std::runtime_error("A Java exception is pending");
}

void RequireNonNull(JNIEnv* env, jobject reference) {
  if (reference == nullptr) jni::Throw(env, "java/lang/NullPointerException", "Unexpected null");
  ThrowIfJavaRaised(env);
}

JavaClass::JavaClass(JNIEnv* env, const char* name)
    : env_(env), class_(env, Checked(env->FindClass(name))) {}

JavaClass::JavaClass(JNIEnv* env, jobject instance) : env_(env) {
  RequireNonNull(env, instance);
  class_ = {env, env->GetObjectClass(instance)};
}

jfieldID JavaClass::Field(const char* name, const char* signature) const {
  return Checked(env_->GetFieldID(get(), name, signature));
}

jmethodID JavaClass::Method(const char* name, const char* signature) const {
  return Checked(env_->GetMethodID(get(), name, signature));
}

jint JavaClass::StaticInt(const char* name) const {
  return env_->GetStaticIntField(get(), Checked(env_->GetStaticFieldID(get(), name, "I")));
}

jni::LocalRef<> JavaClass::CallGetter(jobject instance, const char* name,
                                      const char* signature) const {
  return {env_, Checked(env_->CallObjectMethod(instance, Method(name, signature)))};
}

}  // namespace kelvra_editing_mobile
