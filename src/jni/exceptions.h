// Exceptions at the boundary: no C++ exception may reach Java's frames, and no Java exception may
// stay pending across further JNI calls.
#pragma once

#include <jni.h>

#include <exception>
#include <new>

namespace jni {

// Raises a Java exception, such as "java/lang/IllegalStateException", unless one is pending.
void Throw(JNIEnv* env, const char* class_name, const char* message);

// Reports and clears the pending Java exception. False when there is none.
bool ClearPendingException(JNIEnv* env);

// Runs the body of a native method. A C++ exception becomes a Java one, and the result zero.
template <typename Body>
auto Guarded(JNIEnv* env, Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    Throw(env, "java/lang/OutOfMemoryError", "Native allocation failed");
  } catch (const std::exception& error) {
    Throw(env, "java/lang/RuntimeException", error.what());
  } catch (...) {
    Throw(env, "java/lang/RuntimeException", "Unknown native error");
  }
  return decltype(body())();
}

}  // namespace jni
