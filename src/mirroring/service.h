// The native peer of the Java class JSkyraService: a state machine that runs one mirroring session
// at a time.
//
//   idle --create--> connecting --connected--> connected --disconnect--> disconnecting
//     ^--------------------- the source or sink reports that it has stopped ---------'
//
// Java threads only post requests. The service's looper thread carries them out in order, drives
// the casting stack, and sends every event to Java; a request that does not fit the state comes
// back as an error event.
#pragma once

#include <jni.h>
#include <skyra/session.h>

#include <atomic>
#include <mutex>

#include "jni/references.h"

namespace mirroring {

class JSkyraService : public skyra::AHandler {
 public:
  template <typename T>
  using sp = skyra::sp<T>;

  static constexpr char kLogTag[] = "JSkyraService";

  // Events go to the static method `postEvent` of the class of `thiz`, along with `setupObject`.
  JSkyraService(JNIEnv* env, jobject thiz, jobject setupObject, jobject context,
                jmethodID postEvent);

  // Starts the looper thread. Call once, with a strong reference held.
  void init();

  // Claims the one session slot, which keeps this peer alive until the session has ended. False
  // when a session holds the slot, or the peer has been released.
  //
  // The Java object is held weakly, not by a global reference for the length of the session. A
  // global one would keep a service that the application has dropped reachable while the session
  // runs: the application could no longer stop the session, which would go on sending or showing a
  // screen until the remote side ended it, and the peer and its thread would stay with it, for the
  // life of the process if the remote side never did. Held weakly, a dropped service is finalized,
  // which releases the peer and so ends the session; its events were going to no one in any case.
  bool addExtraRef(JNIEnv* env, jobject thiz);

  // Needs the session slot, and for a sink a surface. Bit 31 of a source's flags asks for a direct
  // Wi-Fi link (TDLS).
  void createSourceOrSink(bool createSource, const char* localInterface, const char* remoteHost,
                          const sp<skyra::JSONObject>& config, const sp<skyra::MySurface>& surface,
                          uint32_t flags);
  void setParameters(bool source, const sp<skyra::JSONObject>& params);
  void disconnect();

  // For the sources that are created from now on.
  void setLogger(sp<skyra::SkyraEventLogger> logger);

  // Java has let go of the peer: a session that runs is stopped, and once this returns no event
  // begins. An event that the looper thread is delivering meanwhile is waited for, unless it is the
  // caller: the listener may release the service from inside an event.
  void release();

 private:
  enum State { STATE_IDLE, STATE_CONNECTING, STATE_CONNECTED, STATE_DISCONNECTING };
  enum Event { EVENT_ERROR = 1, EVENT_CONNECTED = 2, EVENT_DISCONNECTED = 3 };
  enum MessageCode : uint32_t {
    MSG_CREATE_SOURCE,
    MSG_CREATE_SINK,
    MSG_SET_PARAMETERS,
    MSG_DISCONNECT,
    MSG_SOURCE_NOTIFY,
    MSG_SINK_NOTIFY,
  };

  sp<skyra::AMessage> newMessage(MessageCode code) const;

  // On the looper thread only.
  void onMessageReceived(const sp<skyra::AMessage>& message) override;
  void onCreate(const skyra::AMessage& request);
  void onCreateSource(const skyra::AString& localInterface, const sp<skyra::JSONObject>& config);
  void onCreateSink(const skyra::AString& localInterface, const sp<skyra::JSONObject>& config,
                    const sp<skyra::MySurface>& surface);
  void onSetParameters(const skyra::AMessage& request);
  void onDisconnect();
  void onSourceNotify(const skyra::AMessage& report);
  void onSinkNotify(const skyra::AMessage& report);
  void onConnected(int32_t first, int32_t second, jobject surface);
  void finishStop();
  void startNetworkSession();
  bool wantsDirectLink() const;
  sp<skyra::SkyraEventLogger> currentLogger();
  void removeExtraRef();
  void notify(Event event, int32_t first = 0, int32_t second = 0, jobject surface = nullptr);

  const jni::GlobalRef<jclass> mClass;
  const jni::GlobalRef<jobject> mObject;
  const jmethodID mPostEvent;
  const sp<skyra::MyContext> mContext;
  sp<skyra::ALooper> mLooper;

  // Set by release(). An event tests it and calls Java under mEventMutex, which release() takes
  // to set it: otherwise a release between the test and the call would be followed by an event.
  std::atomic<bool> mReleased = false;
  std::recursive_mutex mEventMutex;

  // Shared by Java threads and the looper thread. The mutex is never held across a call out.
  std::mutex mMutex;
  jni::WeakGlobalRef<jobject> mExtraRef;
  sp<JSkyraService> mSelfDuringSession;
  sp<skyra::SkyraEventLogger> mLogger;

  // The looper thread's own.
  State mState = STATE_IDLE;
  sp<skyra::ANetworkSession> mNetSession;
  sp<skyra::SkyraSource> mSource;
  sp<skyra::SkyraSink> mSink;
  uint32_t mFlags = 0;
  skyra::AString mRemoteHost;
};

}  // namespace mirroring
