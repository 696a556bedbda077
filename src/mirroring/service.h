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
#include <condition_variable>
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
  // begins. An event that the looper thread is delivering meanwhile is waited for until it ends, or
  // until its listener is known to have begun: when the listener is the caller, or is itself
  // releasing a service. So a listener may release its own service, and listeners that release each
  // other's services go on, where each would otherwise wait for the other's event for ever.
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
  // Whether this service's listener, which is then under way, is releasing a service.
  void setListenerReleasing(bool releasing);

  const jni::GlobalRef<jclass> mClass;
  const jni::GlobalRef<jobject> mObject;
  const jmethodID mPostEvent;
  const sp<skyra::MyContext> mContext;
  sp<skyra::ALooper> mLooper;

  // Set by release() under mEventMutex, under which an event tests it and marks itself delivering
  // until its Java call returns: otherwise a release between the test and the call would return
  // before an event that was still to begin. release() waits while an event is delivering, unless
  // its listener is releasing a service, which shows that the listener has begun.
  std::mutex mEventMutex;
  std::condition_variable mEventChanged;
  std::atomic<bool> mReleased = false;
  bool mDelivering = false;
  bool mListenerReleasing = false;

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
