// Field access for the stand-ins that keep their state in a Java object.
#pragma once

#include <jni.h>

namespace host {

// The field of `object`, or null (with no exception left pending) when it has none.
inline jfieldID FindField(JNIEnv* env, jobject object, const char* name, const char* signature) {
  if (env == nullptr || object == nullptr) return nullptr;
  jclass type = env->GetObjectClass(object);
  jfieldID field = env->GetFieldID(type, name, signature);
  if (field == nullptr) env->ExceptionClear();
  env->DeleteLocalRef(type);
  return field;
}

}  // namespace host
