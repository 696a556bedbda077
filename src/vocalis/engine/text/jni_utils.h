// The engine's way back into Java. Failures go to the engine's log.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace speech::tts {

// Records the virtual machine, for the whole process. Native methods call it before they run the
// engine. The machine is kept rather than the caller's environment, which is valid only on the
// caller's thread: a stage on a pipeline thread, or a second Java thread, would otherwise call Java
// through another thread's environment.
bool UpdateJvmInstance(JNIEnv* env);

// Calls a method of StringHandler that takes and returns a byte array. A thread that the virtual
// machine does not know is attached for the call. No Java exception stays pending: the engine's
// thread goes on making JNI calls, which a pending exception would make undefined.
bool CallStaticStringMethod(const char* method_name, std::string_view input, std::string* out);

}  // namespace speech::tts
