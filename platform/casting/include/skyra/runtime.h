// The casting stack's view of the Java virtual machine.
#pragma once

#include <jni.h>

namespace skyra {

class AndroidRuntime {
 public:
  static void setJavaVM(JavaVM* vm);

  // Null on a thread that is not attached.
  static JNIEnv* getJNIEnv();

  // An attached thread does not keep the virtual machine from ending.
  static void attachCurrentThread(const char* name);
  static void detachCurrentThread();
};

// The int field of java.io.FileDescriptor, which on a device is "descriptor".
inline constexpr char kFileDescriptorField[] = "fd";

// Negative on failure.
int jniRegisterNativeMethods(JNIEnv* env, const char* className, const JNINativeMethod* methods,
                             int count);

// The message may be null.
int jniThrowException(JNIEnv* env, const char* className, const char* message);

}  // namespace skyra
