#include "jni/exceptions.h"

#include "jni/references.h"

namespace jni {

void Throw(JNIEnv* env, const char* class_name, const char* message) {
  if (env->ExceptionCheck()) return;
  const LocalRef type(env, env->FindClass(class_name));
  if (type) env->ThrowNew(type.get(), message);
}

bool ClearPendingException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

}  // namespace jni
