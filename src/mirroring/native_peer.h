// What the natives of both Java classes share: the field that owns the peer, and their exceptions.
#pragma once

#include <jni.h>
#include <skyra/ref_base.h>
#include <skyra/runtime.h>

#include <mutex>

#include "jni/values.h"

namespace mirroring {

inline void throwIllegalState(JNIEnv* env) {
  skyra::jniThrowException(env, "java/lang/IllegalStateException", nullptr);
}

inline void throwIllegalArgument(JNIEnv* env) {
  skyra::jniThrowException(env, "java/lang/IllegalArgumentException", nullptr);
}

// A row of a table of natives. The desktop's jni.h declares the texts as mutable.
template <typename Function>
JNINativeMethod nativeMethod(const char* name, const char* signature, Function* function) {
  return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(function)};
}

// The Java field "mNativeContext", which owns one strong reference to the object's native peer.
template <typename Peer>
class PeerField {
 public:
  // False when the class has no such field.
  bool find(JNIEnv* env, jclass type) {
    mField = env->GetFieldID(type, "mNativeContext", "J");
    return mField != nullptr;
  }

  // Null for a null object, and for one without a peer.
  skyra::sp<Peer> get(JNIEnv* env, jobject object) {
    if (object == nullptr) return nullptr;
    std::lock_guard lock(mMutex);
    return read(env, object);
  }

  // Returns the previous peer.
  skyra::sp<Peer> set(JNIEnv* env, jobject object, const skyra::sp<Peer>& peer) {
    std::lock_guard lock(mMutex);
    skyra::sp<Peer> previous = read(env, object);
    if (peer != nullptr) peer->incStrong(object);
    if (previous != nullptr) previous->decStrong(object);
    env->SetLongField(object, mField, jni::ToHandle(peer.get()));
    return previous;
  }

 private:
  Peer* read(JNIEnv* env, jobject object) const {
    return jni::FromHandle<Peer>(env->GetLongField(object, mField));
  }

  jfieldID mField = nullptr;
  std::mutex mMutex;  // A callback may use the peer while another thread releases it.
};

}  // namespace mirroring
