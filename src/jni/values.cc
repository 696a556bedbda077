#include "jni/values.h"

#include <algorithm>
#include <limits>

namespace jni {
namespace {

template <typename Array, typename Element>
Array NewArray(JNIEnv* env, Array (JNIEnv::*create)(jsize),
               void (JNIEnv::*fill)(Array, jsize, jsize, const Element*), const Element* values,
               size_t count) {
  // No array is as long as the largest jsize, so the virtual machine refuses too long a one itself.
  const auto length =
      static_cast<jsize>(std::min<size_t>(count, std::numeric_limits<jsize>::max()));
  Array array = (env->*create)(length);
  if (array != nullptr && length > 0) (env->*fill)(array, 0, length, values);
  return array;
}

}  // namespace

std::optional<std::string> ToBytes(JNIEnv* env, jbyteArray array) {
  if (array == nullptr) return std::nullopt;
  std::string bytes(env->GetArrayLength(array), '\0');
  env->GetByteArrayRegion(array, 0, bytes.size(), reinterpret_cast<jbyte*>(bytes.data()));
  if (env->ExceptionCheck()) return std::nullopt;
  return bytes;
}

jbyteArray NewByteArray(JNIEnv* env, std::string_view bytes) {
  return NewArray(env, &JNIEnv::NewByteArray, &JNIEnv::SetByteArrayRegion,
                  reinterpret_cast<const jbyte*>(bytes.data()), bytes.size());
}

jintArray NewIntArray(JNIEnv* env, const std::vector<jint>& values) {
  return NewArray(env, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion, values.data(),
                  values.size());
}

jfloatArray NewFloatArray(JNIEnv* env, const std::vector<jfloat>& values) {
  return NewArray(env, &JNIEnv::NewFloatArray, &JNIEnv::SetFloatArrayRegion, values.data(),
                  values.size());
}

}  // namespace jni
