// The natives of the Java class JSkyraService. Misuse throws an exception that has no message.
#pragma once

#include <jni.h>

namespace mirroring {

// Binds them, and finds the members of the class that they use. Negative on failure.
int register_JSkyraService(JNIEnv* env);

}  // namespace mirroring
