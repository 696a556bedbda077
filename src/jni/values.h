// Passing values between Java and native code: arrays and handles. Strings are in jni/strings.h.
#pragma once

#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jni {

// A copy of the array's bytes. Empty for a null array.
std::optional<std::string> ToBytes(JNIEnv* env, jbyteArray array);

// New local references. Null, with an exception pending, when the array cannot be made.
jbyteArray NewByteArray(JNIEnv* env, std::string_view bytes);
jintArray NewIntArray(JNIEnv* env, const std::vector<jint>& values);
jfloatArray NewFloatArray(JNIEnv* env, const std::vector<jfloat>& values);

// Java keeps native objects as their whole address in a long.
inline jlong ToHandle(const void* object) {
  return static_cast<jlong>(reinterpret_cast<uintptr_t>(object));
}

// Follows a handle unchecked, as only the host's stand-ins may: the libraries find their objects
// through jni/live_handles.h, which refuses a handle that is not live.
template <typename T>
T* FromHandle(jlong handle) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
}

}  // namespace jni
