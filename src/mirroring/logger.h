// The native peer of the Java class JSkyraLogger, which owns an event log of the casting stack.
#pragma once

#include <jni.h>
#include <skyra/event_logger.h>

#include "jni/references.h"

namespace mirroring {

class JSkyraLogger : public skyra::RefBase {
 public:
  JSkyraLogger(JNIEnv* env, jobject thiz, jobject setupObject, const char* name);

  // The event log, which may outlive this peer.
  skyra::sp<skyra::SkyraEventLogger> getLogger() const { return mLogger; }

  // Writes what the log has gathered. A failure is logged and gives false.
  bool collectData(int fd);

 private:
  // Declared first so that it is dropped last, after both references, as the peer is torn down.
  // It is then also made first, before the class is looked up; as that lookup can only fail
  // fatally, nothing can tell the orders apart.
  const skyra::sp<skyra::SkyraEventLogger> mLogger;
  const jni::GlobalRef<jclass> mClass;
  const jni::GlobalRef<jobject> mObject;
};

// Null for a null object, and for one that has no live peer.
skyra::sp<JSkyraLogger> getJSkyraLogger(JNIEnv* env, jobject thiz);

// Binds the Java class's natives, and finds the members that they use. Negative on failure.
int register_JSkyraLogger(JNIEnv* env);

}  // namespace mirroring
