// What the natives of both Java classes share: the field that owns the peer, and their exceptions.
#pragma once

#include <jni.h>
#include <skyra/ref_base.h>
#include <skyra/runtime.h>

#include <memory>
#include <mutex>

#include "jni/live_handles.h"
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

// The Java field "mNativeContext", which holds the live handle of the object's native peer. The
// library's set of live handles owns one strong reference to each peer, so that a peer which a
// callback still uses outlives its release.
//
// The field holds a handle number, not the peer's address: a native that reads the field while
// another thread releases the peer, or after it did, would otherwise take a reference to freed
// memory, where a handle that is no longer live is refused. Java only passes the field on, so the
// value it holds is all that differs.
template <typename Peer>
class PeerField {
 public:
  // False when the class has no such field.
  bool find(JNIEnv* env, jclass type) {
    mField = env->GetFieldID(type, "mNativeContext", "J");
    return mField != nullptr;
  }

  // Null for a null object, and for one without a live peer (which is logged).
  skyra::sp<Peer> get(JNIEnv* env, jobject object) const {
    if (object == nullptr) return nullptr;
    const jlong handle = env->GetLongField(object, mField);
    if (handle == 0) return nullptr;
    return jni::LiveHandles::Find<Peer>(handle, "mNativeContext").get();
  }

  // Returns the previous peer.
  skyra::sp<Peer> set(JNIEnv* env, jobject object, const skyra::sp<Peer>& peer) {
    std::lock_guard lock(mMutex);
    const jlong previous = env->GetLongField(object, mField);
    env->SetLongField(object, mField, jni::LiveHandles::Add(strongReference(peer)));
    if (previous == 0) return nullptr;
    return jni::LiveHandles::Release<Peer>(previous, "mNativeContext").get();
  }

 private:
  // Null for a null peer.
  static std::shared_ptr<Peer> strongReference(const skyra::sp<Peer>& peer) {
    if (peer == nullptr) return nullptr;
    peer->incStrong(nullptr);
    return std::shared_ptr<Peer>(peer.get(), [](Peer* held) { held->decStrong(nullptr); });
  }

  jfieldID mField = nullptr;
  std::mutex mMutex;  // Threads that set the field take turns.
};

}  // namespace mirroring
