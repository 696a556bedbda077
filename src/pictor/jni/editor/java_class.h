// Calls into Java that the editor's natives make by name.
//
// When Java raises an exception, such as for a missing member, these log and throw a C++ one. The
// native then ends in jni::Guarded(), which leaves Java's exception pending for the caller.
#pragma once

#include <jni.h>

#include "jni/references.h"

namespace kelvra_editing_mobile {

void ThrowIfJavaRaised(JNIEnv* env);

// Raises a NullPointerException for a null reference.
void RequireNonNull(JNIEnv* env, jobject reference);

class JavaClass {
 public:
  JavaClass(JNIEnv* env, const char* name);

  // The class of an object, which must not be null.
  JavaClass(JNIEnv* env, jobject instance);

  jclass get() const { return class_.get(); }

  jfieldID Field(const char* name, const char* signature) const;
  jmethodID Method(const char* name, const char* signature) const;
  jint StaticInt(const char* name) const;

  template <typename... Arguments>
  jni::LocalRef<> New(const char* signature, Arguments... arguments) const {
    return {env_, Checked(env_->NewObject(get(), Method("<init>", signature), arguments...))};
  }

  // Calls a method without arguments that returns an object.
  jni::LocalRef<> CallGetter(jobject instance, const char* name, const char* signature) const;

 private:
  template <typename T>
  T Checked(T result) const {
    ThrowIfJavaRaised(env_);
    return result;
  }

  JNIEnv* const env_;
  jni::LocalRef<jclass> class_;
};

}  // namespace kelvra_editing_mobile
