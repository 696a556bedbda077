// Owning JNI references, and thread attachment for the length of a scope.
#pragma once

#include <jni.h>

#include <utility>

namespace jni {

// The calling thread's environment. A thread that the virtual machine does not know yet is attached
// until the end of the scope.
class ScopedAttachment {
 public:
  explicit ScopedAttachment(JavaVM* vm) : vm_(vm) {
    if (vm == nullptr) return;
    auto** env = reinterpret_cast<void**>(&env_);
    result_ = vm->GetEnv(env, JNI_VERSION_1_4);
    // Only a thread that the machine does not know is attached. After any other refusal (a version
    // that it lacks) the thread may well be a Java thread: attaching it would succeed without
    // doing anything, and the detach at the end would then cut a Java thread off the machine.
    if (result_ == JNI_EDETACHED) {
      result_ = vm->AttachCurrentThread(Out{&env_}, nullptr);
      attached_here_ = result_ == JNI_OK;
    }
  }
  ~ScopedAttachment() {
    if (attached_here_) vm_->DetachCurrentThread();
  }
  ScopedAttachment(const ScopedAttachment&) = delete;
  ScopedAttachment& operator=(const ScopedAttachment&) = delete;

  // Null when there is no virtual machine, or it refused the thread.
  JNIEnv* env() const { return env_; }

  // JNI_OK, or the virtual machine's reason.
  jint result() const { return result_; }

  // Where the virtual machine was asked to write the environment, for failure reports.
  const void* env_slot() const { return &env_; }

 private:
  // The platform's jni.h wants a JNIEnv** where the desktop's wants a void**.
  struct Out {
    operator JNIEnv**() const { return env; }
    operator void**() const { return reinterpret_cast<void**>(env); }
    JNIEnv** env;
  };

  JavaVM* const vm_;
  JNIEnv* env_ = nullptr;
  jint result_ = JNI_ERR;
  bool attached_here_ = false;
};

// Owns a local reference, which may be null: LocalRef type(env, env->FindClass(name)).
template <typename T = jobject>
class LocalRef {
 public:
  LocalRef() = default;
  LocalRef(JNIEnv* env, T reference) : env_(env), reference_(reference) {}
  LocalRef(LocalRef&& other) noexcept : env_(other.env_), reference_(other.release()) {}
  LocalRef& operator=(LocalRef other) noexcept {
    std::swap(env_, other.env_);
    std::swap(reference_, other.reference_);
    return *this;
  }
  ~LocalRef() {
    if (reference_ != nullptr) env_->DeleteLocalRef(reference_);
  }

  T get() const { return reference_; }
  explicit operator bool() const { return reference_ != nullptr; }

  // Gives the reference up, as when it is returned to Java.
  T release() { return std::exchange(reference_, nullptr); }

 private:
  JNIEnv* env_ = nullptr;
  T reference_ = nullptr;
};

// Owns a global reference of the kind that the two members of JNIEnv make and delete. Any thread
// may destroy it, but not after the virtual machine has ended: do not give one static storage that
// is destroyed at exit.
template <typename T, jobject (JNIEnv::*kNew)(jobject), void (JNIEnv::*kDelete)(jobject)>
class OwnedGlobalRef {
 public:
  OwnedGlobalRef() = default;
  OwnedGlobalRef(JNIEnv* env, T object) : reference_(static_cast<T>((env->*kNew)(object))) {
    env->GetJavaVM(&vm_);
  }
  OwnedGlobalRef(OwnedGlobalRef&& other) noexcept
      : vm_(other.vm_), reference_(std::exchange(other.reference_, nullptr)) {}
  OwnedGlobalRef& operator=(OwnedGlobalRef other) noexcept {
    std::swap(vm_, other.vm_);
    std::swap(reference_, other.reference_);
    return *this;
  }
  ~OwnedGlobalRef() {
    if (reference_ == nullptr) return;
    const ScopedAttachment thread(vm_);
    if (thread.env() != nullptr) (thread.env()->*kDelete)(reference_);
  }

  T get() const { return reference_; }
  explicit operator bool() const { return reference_ != nullptr; }

 private:
  JavaVM* vm_ = nullptr;
  T reference_ = nullptr;
};

// Keeps an object alive across calls.
template <typename T = jobject>
using GlobalRef = OwnedGlobalRef<T, &JNIEnv::NewGlobalRef, &JNIEnv::DeleteGlobalRef>;

// Refers to an object without keeping it reachable: the collector may take it, and run its
// finalizer, while this is held. Then the reference stays, but IsSameObject(get(), nullptr) is
// true; check that before the object is used.
template <typename T = jobject>
using WeakGlobalRef = OwnedGlobalRef<T, &JNIEnv::NewWeakGlobalRef, &JNIEnv::DeleteWeakGlobalRef>;

}  // namespace jni
