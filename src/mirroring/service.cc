#include "mirroring/service.h"

#include <skyra/runtime.h>

#include "jni/exceptions.h"
#include "mirroring/contract.h"

#undef LOG_SOURCE
#define LOG_SOURCE "third_party/brevin_mirroring_native_libs/JSkyraService"

namespace mirroring {
namespace {

using skyra::AMessage;
using skyra::AString;
using skyra::JSONObject;
using skyra::MySurface;
using skyra::SkyraSink;
using skyra::SkyraSource;
using skyra::sp;

constexpr const char* kLogTag = JSkyraService::kLogTag;
constexpr int32_t kLooperPriority = -16;
constexpr uint32_t kDirectLinkFlag = 1u << 31;

// Minus ENOSYS and EINPROGRESS, as Java knows them.
constexpr int32_t kInvalidOperation = -38;
constexpr int32_t kAlreadyDisconnecting = -115;

// The service whose event this thread, a looper thread, is delivering to Java, if any.
thread_local JSkyraService* tDelivering = nullptr;

int32_t requiredInt32(const AMessage& message, const char* name) {
  int32_t value;
  MIRRORING_CHECK(message.findInt32(name, &value));
  return value;
}

AString requiredString(const AMessage& message, const char* name) {
  AString text;
  MIRRORING_CHECK(message.findString(name, &text));
  return text;
}

template <typename T>
sp<T> requiredObject(const AMessage& message, const char* name) {
  sp<skyra::RefBase> object;
  MIRRORING_CHECK(message.findObject(name, &object));
  return static_cast<T*>(object.get());
}

}  // namespace

JSkyraService::JSkyraService(JNIEnv* env, jobject thiz, jobject setupObject, jobject context,
                             jmethodID postEvent)
    : mClass(env, jni::LocalRef(env, env->GetObjectClass(thiz)).get()),
      mObject(env, setupObject),
      mPostEvent(postEvent),
      mContext(new skyra::MyContext(context)) {
  MIRRORING_CHECK(mClass.get() != NULL);
}

void JSkyraService::init() {
  mLooper = new skyra::ALooper;
  mLooper->start(/*runOnCallingThread=*/false, /*canCallJava=*/true, kLooperPriority);
  mLooper->registerHandler(this);
}

bool JSkyraService::addExtraRef(JNIEnv* env, jobject thiz) {
  jni::WeakGlobalRef<jobject> extraRef(env, thiz);
  std::lock_guard lock(mMutex);
  if (mExtraRef || mReleased) return false;
  mExtraRef = std::move(extraRef);
  mSelfDuringSession = this;
  return true;
}

void JSkyraService::removeExtraRef() {
  std::lock_guard lock(mMutex);
  MIRRORING_CHECK(mExtraRef.get() != NULL);
  // Never the last reference: the looper holds this peer until the message is handled.
  mSelfDuringSession.clear();
  mExtraRef = {};
}

void JSkyraService::setLogger(sp<skyra::SkyraEventLogger> logger) {
  std::lock_guard lock(mMutex);
  std::swap(mLogger, logger);
}

sp<skyra::SkyraEventLogger> JSkyraService::currentLogger() {
  std::lock_guard lock(mMutex);
  return mLogger;
}

sp<AMessage> JSkyraService::newMessage(MessageCode code) const { return new AMessage(code, id()); }

void JSkyraService::createSourceOrSink(bool createSource, const char* localInterface,
                                       const char* remoteHost, const sp<JSONObject>& config,
                                       const sp<MySurface>& surface, uint32_t flags) {
  MIRRORING_CHECK(createSource || surface != NULL);
  const sp<AMessage> request = newMessage(createSource ? MSG_CREATE_SOURCE : MSG_CREATE_SINK);
  request->setString("localInterface", localInterface);
  request->setString("remoteHost", remoteHost);
  request->setObject("config", config);
  if (surface != nullptr) request->setObject("surface", surface);
  request->setInt32("flags", static_cast<int32_t>(flags));
  request->post();
}

void JSkyraService::setParameters(bool source, const sp<JSONObject>& params) {
  const sp<AMessage> request = newMessage(MSG_SET_PARAMETERS);
  request->setInt32("source", source);
  request->setObject("params", params);
  request->post();
}

void JSkyraService::disconnect() { newMessage(MSG_DISCONNECT)->post(); }

void JSkyraService::release() {
  // The service whose listener calls this, if any: its event has begun.
  JSkyraService* const listening = tDelivering;
  if (listening != nullptr && listening != this) listening->setListenerReleasing(true);
  {
    std::unique_lock events(mEventMutex);
    mReleased = true;
    if (listening != this) {
      mEventChanged.wait(events, [this] { return !mDelivering || mListenerReleasing; });
    }
  }
  if (listening != nullptr && listening != this) listening->setListenerReleasing(false);
  disconnect();
}

void JSkyraService::setListenerReleasing(bool releasing) {
  {
    std::lock_guard events(mEventMutex);
    mListenerReleasing = releasing;
  }
  mEventChanged.notify_all();
}

void JSkyraService::onMessageReceived(const sp<AMessage>& message) {
  switch (message->what()) {
    case MSG_CREATE_SOURCE:
    case MSG_CREATE_SINK:
      return onCreate(*message);
    case MSG_SET_PARAMETERS:
      return onSetParameters(*message);
    case MSG_DISCONNECT:
      return onDisconnect();
    case MSG_SOURCE_NOTIFY:
      return onSourceNotify(*message);
    case MSG_SINK_NOTIFY:
      return onSinkNotify(*message);
    default:
      MIRRORING_UNREACHABLE();
  }
}

void JSkyraService::onCreate(const AMessage& request) {
  if (mState != STATE_IDLE) return notify(EVENT_ERROR, kInvalidOperation);

  const AString localInterface = requiredString(request, "localInterface");
  const sp<JSONObject> config = requiredObject<JSONObject>(request, "config");
  mRemoteHost = requiredString(request, "remoteHost");
  mFlags = requiredInt32(request, "flags");
  if (request.what() == MSG_CREATE_SOURCE) {
    onCreateSource(localInterface, config);
  } else {
    onCreateSink(localInterface, config, requiredObject<MySurface>(request, "surface"));
  }
  mState = STATE_CONNECTING;

  // The disconnect that a release posts may have overtaken this request.
  if (mReleased) onDisconnect();
}

void JSkyraService::onCreateSource(const AString& localInterface, const sp<JSONObject>& config) {
  if (wantsDirectLink()) {
    __android_log_print(ANDROID_LOG_INFO, kLogTag, "enable TDLS on source");
    mContext->getWifiManager()->setTdlsEnabled(mRemoteHost, true);
  }
  startNetworkSession();
  mSource = new SkyraSource(mContext, mNetSession, currentLogger(), newMessage(MSG_SOURCE_NOTIFY),
                            mFlags);
  looper()->registerHandler(mSource);
  // A failure arrives later, as a report.
  mSource->start(localInterface, mRemoteHost, config);
}

void JSkyraService::onCreateSink(const AString& localInterface, const sp<JSONObject>& config,
                                 const sp<MySurface>& surface) {
  startNetworkSession();
  mSink = new SkyraSink(mNetSession, surface, newMessage(MSG_SINK_NOTIFY));
  looper()->registerHandler(mSink);
  mSink->start(localInterface, mRemoteHost, config);
}

void JSkyraService::startNetworkSession() {
  mNetSession = new skyra::ANetworkSession;
  mNetSession->start();
}

bool JSkyraService::wantsDirectLink() const { return (mFlags & kDirectLinkFlag) != 0; }

void JSkyraService::onSetParameters(const AMessage& request) {
  if (mState != STATE_CONNECTED) {
    __android_log_print(ANDROID_LOG_WARN, kLogTag, "ignoring setParameters() when not connected");
    return;
  }
  const bool forSource = requiredInt32(request, "source") != 0;
  const sp<JSONObject> params = requiredObject<JSONObject>(request, "params");
  if (forSource && mSource != nullptr) mSource->setParameters(params);
  if (!forSource && mSink != nullptr) mSink->setParameters(params);
}

void JSkyraService::onDisconnect() {
  if (mState == STATE_IDLE) return notify(EVENT_ERROR, kInvalidOperation);
  if (mState == STATE_DISCONNECTING) return notify(EVENT_ERROR, kAlreadyDisconnecting);
  if (mSource != nullptr) mSource->stop();
  if (mSink != nullptr) mSink->stop();
  mState = STATE_DISCONNECTING;
}

void JSkyraService::onSourceNotify(const AMessage& report) {
  switch (requiredInt32(report, "what")) {
    case SkyraSource::kWhatConnected:
      if (int32_t displayId; report.findInt32("displayId", &displayId)) {
        return onConnected(displayId, 0, nullptr);
      }
      return onConnected(requiredInt32(report, "width"), requiredInt32(report, "height"),
                         requiredObject<MySurface>(report, "surface")->getObject());
    case SkyraSource::kWhatStopped:
      return finishStop();
    case SkyraSource::kWhatError:
      return notify(EVENT_ERROR, requiredInt32(report, "err"));
    default:
      MIRRORING_UNREACHABLE();
  }
}

void JSkyraService::onSinkNotify(const AMessage& report) {
  switch (requiredInt32(report, "what")) {
    case SkyraSink::kWhatStarted:
      return onConnected(0, 0, nullptr);
    case SkyraSink::kWhatStopped:
      return finishStop();
    case SkyraSink::kWhatError:
      return notify(EVENT_ERROR, requiredInt32(report, "err"));
    default:
      MIRRORING_UNREACHABLE();
  }
}

void JSkyraService::onConnected(int32_t first, int32_t second, jobject surface) {
  // A disconnect can overtake a connection that was just completing.
  if (mState != STATE_CONNECTING) return;
  notify(EVENT_CONNECTED, first, second, surface);
  mState = STATE_CONNECTED;
}

void JSkyraService::finishStop() {
  // The stack sends one stopped report per session. A second one, in the idle state, would find
  // no network session to stop; it ends the process here, at the check, rather than there.
  MIRRORING_CHECK(mState != STATE_IDLE);

  if (mSource != nullptr) {
    looper()->unregisterHandler(mSource->id());
    mSource.clear();
    if (wantsDirectLink()) {
      __android_log_print(ANDROID_LOG_INFO, kLogTag, "disable TDLS");
      mContext->getWifiManager()->setTdlsEnabled(mRemoteHost, false);
    }
  }
  if (mSink != nullptr) {
    looper()->unregisterHandler(mSink->id());
    mSink.clear();
  }
  mNetSession->stop();
  mNetSession.clear();
  mFlags = 0;
  mRemoteHost.clear();

  // The slot is freed before the disconnected event, not after it: otherwise a create call that
  // the application makes on that event, from the listener or from a thread that the listener
  // woke, would find the slot still held and throw, where a call after the disconnected event
  // starts the next session. That call's request is handled once this one has returned, in the
  // idle state.
  removeExtraRef();
  notify(EVENT_DISCONNECTED);
  mState = STATE_IDLE;
}

void JSkyraService::notify(Event event, int32_t first, int32_t second, jobject surface) {
  {
    std::lock_guard events(mEventMutex);
    if (mReleased) return;
    mDelivering = true;
  }
  tDelivering = this;
  JNIEnv* env = skyra::AndroidRuntime::getJNIEnv();
  env->CallStaticVoidMethod(mClass.get(), mPostEvent, mObject.get(), event, first, second, surface);
  tDelivering = nullptr;
  {
    std::lock_guard events(mEventMutex);
    mDelivering = false;
  }
  mEventChanged.notify_all();
  // An exception left pending would break this thread's next call into Java.
  if (jni::ClearPendingException(env)) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, "The listener of event %d threw", event);
  }
}

}  // namespace mirroring
