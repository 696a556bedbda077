#include <skyra/java_wrappers.h>
#include <skyra/runtime.h>

#include "jni/references.h"
#include "jni/strings.h"
#include "platform/casting/base/call_record.h"

namespace skyra {
namespace {

std::optional<std::string> javaProperty(JNIEnv* env, const char* name) {
  const jni::LocalRef system(env, env->FindClass("java/lang/System"));
  const jmethodID getProperty =
      env->GetStaticMethodID(system.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  const jni::LocalRef key(env, jni::NewString(env, name));
  const jni::LocalRef value(env, env->CallStaticObjectMethod(system.get(), getProperty, key.get()));
  if (env->ExceptionCheck()) return std::nullopt;
  return jni::ToString(env, static_cast<jstring>(value.get()));
}

int initClass(JNIEnv* env, const char* name) {
  recordCall("InitClass", name);
  return javaProperty(env, "skyra.failInit") == name ? -1 : 0;
}

}  // namespace

JavaObject::JavaObject(jobject object)
    : mObject(AndroidRuntime::getJNIEnv()->NewGlobalRef(object)) {}

JavaObject::~JavaObject() {
  if (JNIEnv* env = AndroidRuntime::getJNIEnv()) env->DeleteGlobalRef(mObject);
}

void MyWifiManager::setTdlsEnabled(const AString& remoteHost, bool enabled) {
  recordCall("setTdlsEnabled", remoteHost.c_str(), enabled ? "true" : "false");
}

sp<MyWifiManager> MyContext::getWifiManager() const { return new MyWifiManager; }

int MyMediaCodec::InitClass(JNIEnv* env) { return initClass(env, "MyMediaCodec"); }
int MyMediaFormat::InitClass(JNIEnv* env) { return initClass(env, "MyMediaFormat"); }
int MyAudioRecord::InitClass(JNIEnv* env) { return initClass(env, "MyAudioRecord"); }
int MyContext::InitClass(JNIEnv* env) { return initClass(env, "MyContext"); }
int MyDisplayManager::InitClass(JNIEnv* env) { return initClass(env, "MyDisplayManager"); }
int MyVirtualDisplay::InitClass(JNIEnv* env) { return initClass(env, "MyVirtualDisplay"); }
int MyWifiManager::InitClass(JNIEnv* env) { return initClass(env, "MyWifiManager"); }
int MyBundle::InitClass(JNIEnv* env) { return initClass(env, "MyBundle"); }

}  // namespace skyra
