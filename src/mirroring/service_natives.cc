#include "mirroring/service_natives.h"

#include <iterator>

#include "jni/exceptions.h"
#include "jni/strings.h"
#include "mirroring/contract.h"
#include "mirroring/logger.h"
#include "mirroring/names.h"
#include "mirroring/native_peer.h"
#include "mirroring/service.h"

#undef LOG_SOURCE
#define LOG_SOURCE "third_party/brevin_mirroring_native_libs/JSkyraService"

namespace mirroring {
namespace {

using skyra::JSONObject;
using skyra::sp;

constexpr const char* kLogTag = JSkyraService::kLogTag;
constexpr char kClassPath[] = "com/velmor/android/tarnel/brevin_mirroring/JSkyraService";

// Filled when the library is loaded.
struct {
  PeerField<JSkyraService> context;
  jmethodID post_event = nullptr;
} gFields;

void setJSkyraService(JNIEnv* env, jobject thiz, const sp<JSkyraService>& service) {
  const sp<JSkyraService> previous = gFields.context.set(env, thiz, service);
  if (previous != nullptr) previous->release();
}

// Runs the body on the object's peer, and throws when it has none.
template <typename Body>
void withService(JNIEnv* env, jobject thiz, Body body) {
  jni::Guarded(env, [&] {
    const sp<JSkyraService> service = gFields.context.get(env, thiz);
    if (service == nullptr) return throwIllegalState(env);
    body(*service);
  });
}

// Null, with an exception pending, when the text is not a JSON object. `role` names it in the log.
sp<JSONObject> parseObject(JNIEnv* env, jstring json, const char* role) {
  const auto text = jni::ToString(env, json);
  if (!text) return nullptr;
  skyra::JSONValue value;
  sp<JSONObject> object;
  if (skyra::JSONValue::Parse(text->data(), text->size(), &value) < 0 ||
      !value.getObject(&object)) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag,
                        "Failed to parse JSON %s, syntax error or %s is not a JSON object.", role,
                        role);
    throwIllegalState(env);
  }
  return object;
}

// Finds the members of the class that the natives use. A lookup that fails ends the process when
// `fatal`, and otherwise gives false with an exception pending.
bool bindMembers(JNIEnv* env, bool fatal) {
  const jni::LocalRef serviceClass(env, env->FindClass(kClassPath));
  if (!MIRRORING_FOUND(serviceClass.get() != NULL, fatal)) return false;
  if (!MIRRORING_FOUND(gFields.context.find(env, serviceClass.get()), fatal)) return false;
  gFields.post_event = env->GetStaticMethodID(serviceClass.get(), "postEventFromNative",
                                              "(Ljava/lang/Object;IIILandroid/view/Surface;)V");
  return MIRRORING_FOUND(gFields.post_event != NULL, fatal);
}

// Loading binds the members already, so that a native called before this one finds them and does
// not use a null field or method; this finds the same again.
void native_init(JNIEnv* env, jclass) { bindMembers(env, /*fatal=*/true); }

void native_setup(JNIEnv* env, jobject thiz, jobject setupObject, jobject context) {
  jni::Guarded(env, [&] {
    const sp<JSkyraService> service =
        new JSkyraService(env, thiz, setupObject, context, gFields.post_event);
    service->init();
    setJSkyraService(env, thiz, service);
  });
}

void native_release(JNIEnv* env, jobject thiz) {
  jni::Guarded(env, [&] { setJSkyraService(env, thiz, nullptr); });
}

void native_setLogger(JNIEnv* env, jobject thiz, jobject loggerObject) {
  withService(env, thiz, [&](JSkyraService& service) {
    const sp<JSkyraLogger> logger = getJSkyraLogger(env, loggerObject);
    if (logger == nullptr) return throwIllegalArgument(env);
    service.setLogger(logger->getLogger());
  });
}

void native_createSourceOrSink(JNIEnv* env, jobject thiz, jboolean createSource,
                               jstring localInterface, jstring remoteHost, jstring configJson,
                               jobject surface, jint flags) {
  withService(env, thiz, [&](JSkyraService& service) {
    if (localInterface == nullptr || remoteHost == nullptr || configJson == nullptr ||
        (!createSource && surface == nullptr)) {
      return throwIllegalState(env);
    }
    // The texts go to the stack as standard UTF-8, not as the virtual machine's own UTF-8 that
    // GetStringUTFChars gives: the stack reads them, its JSON included, as standard UTF-8, and
    // the virtual machine's halves of a character beyond U+FFFF are no UTF-8 to it, so that a
    // configuration holding one would be refused and a name garbled. The names keep a U+0000 as
    // that UTF-8 does, so that the stack gets them whole.
    const auto interfaceName = ToName(env, localInterface);
    if (!interfaceName) return;
    const auto hostName = ToName(env, remoteHost);
    if (!hostName) return;
    const sp<skyra::MySurface> wrappedSurface = surface ? new skyra::MySurface(surface) : nullptr;
    const sp<JSONObject> config = parseObject(env, configJson, "config");
    if (config == nullptr) return;

    if (!service.addExtraRef(env, thiz)) return throwIllegalState(env);
    service.createSourceOrSink(createSource, interfaceName->c_str(), hostName->c_str(), config,
                               wrappedSurface, flags);
  });
}

void native_setParameters(JNIEnv* env, jobject thiz, jboolean source, jstring paramsJson) {
  withService(env, thiz, [&](JSkyraService& service) {
    if (paramsJson == nullptr) return throwIllegalState(env);
    const sp<JSONObject> params = parseObject(env, paramsJson, "params");
    if (params != nullptr) service.setParameters(source, params);
  });
}

void native_disconnect(JNIEnv* env, jobject thiz) {
  withService(env, thiz, [](JSkyraService& service) { service.disconnect(); });
}

}  // namespace

int register_JSkyraService(JNIEnv* env) {
  const JNINativeMethod methods[] = {
      nativeMethod("native_release", "()V", native_release),
      nativeMethod("native_init", "()V", native_init),
      nativeMethod("native_setup", "(Ljava/lang/Object;Landroid/content/Context;)V", native_setup),
      nativeMethod("native_finalize", "()V", native_release),
      nativeMethod("native_setLogger",
                   "(Lcom/velmor/android/tarnel/brevin_mirroring/JSkyraLogger;)V",
                   native_setLogger),
      nativeMethod(
          "native_createSourceOrSink",
          "(ZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Landroid/view/Surface;I)V",
          native_createSourceOrSink),
      nativeMethod("native_setParameters", "(ZLjava/lang/String;)V", native_setParameters),
      nativeMethod("native_disconnect", "()V", native_disconnect),
  };
  const int result = skyra::jniRegisterNativeMethods(env, kClassPath, methods, std::size(methods));
  return result < 0 || bindMembers(env, /*fatal=*/false) ? result : -1;
}

}  // namespace mirroring
