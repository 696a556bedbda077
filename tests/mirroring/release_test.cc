// Releasing a service while its thread is sending events: once release() has returned, no event
// begins. The virtual machine is a stand-in whose static method is the listener of each session.
#include <gtest/gtest.h>
#include <jni.h>
#include <skyra/json.h>
#include <skyra/runtime.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mirroring/service.h"

namespace mirroring {
namespace {

// What the listener of one session saw. The session's setup object is this record.
struct Session : _jobject {
  std::atomic<bool> released = false;
  std::atomic<bool> peerGone = false;  // The peer let go of its setup object.
  std::atomic<int> events = 0;
  std::atomic<int> late = 0;      // Events that began once release() had returned.
  std::function<void()> onError;  // What the listener does on an error event, if anything.
};

constexpr auto kEnteringJava = std::chrono::microseconds(20);
constexpr jint kErrorEvent = 1;

// Class, context and Java object alike: the peer only passes them on.
_jobject gOpaque;

JavaVM* stubVm();

JNIEnv* stubEnv() {
  static const JNINativeInterface_ functions = [] {
    JNINativeInterface_ table{};
    table.GetJavaVM = [](JNIEnv*, JavaVM** vm) {
      *vm = stubVm();
      return JNI_OK;
    };
    table.GetObjectClass = [](JNIEnv*, jobject) { return static_cast<jclass>(&gOpaque); };
    table.DeleteLocalRef = [](JNIEnv*, jobject) {};
    table.NewGlobalRef = [](JNIEnv*, jobject object) { return object; };
    table.DeleteGlobalRef = [](JNIEnv*, jobject object) {
      if (object != &gOpaque) static_cast<Session*>(object)->peerGone = true;
    };
    table.NewWeakGlobalRef = [](JNIEnv*, jobject object) { return static_cast<jweak>(object); };
    table.DeleteWeakGlobalRef = [](JNIEnv*, jweak) {};
    table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
    // The listener: (setup object, event, first, second, surface). The virtual machine takes a
    // while to enter Java, longer when it stops the thread for a collection.
    table.CallStaticVoidMethodV = [](JNIEnv*, jclass, jmethodID, va_list arguments) {
      Session& session = *static_cast<Session*>(va_arg(arguments, jobject));
      const jint event = va_arg(arguments, jint);
      std::this_thread::sleep_for(kEnteringJava);
      if (session.released) ++session.late;
      ++session.events;
      if (event == kErrorEvent && session.onError) session.onError();
    };
    return table;
  }();
  static JNIEnv env{&functions};
  return &env;
}

JavaVM* stubVm() {
  static const JNIInvokeInterface_ functions = [] {
    JNIInvokeInterface_ table{};
    table.GetEnv = [](JavaVM*, void** env, jint) {
      *env = stubEnv();
      return JNI_OK;
    };
    table.AttachCurrentThread = [](JavaVM*, void** env, void*) {
      *env = stubEnv();
      return JNI_OK;
    };
    table.AttachCurrentThreadAsDaemon = table.AttachCurrentThread;
    table.DetachCurrentThread = [](JavaVM*) { return JNI_OK; };
    return table;
  }();
  static JavaVM vm{&functions};
  return &vm;
}

// After its connection the source goes on reporting errors, so that a release lands among them.
skyra::sp<skyra::JSONObject> busySource(int reports) {
  std::string text = R"({"displayId": 1, "onStart": ["connected")";
  for (int i = 1; i <= reports; ++i) text += ", -" + std::to_string(i);
  text += "]}";
  skyra::JSONValue value;
  skyra::sp<skyra::JSONObject> config;
  EXPECT_GE(skyra::JSONValue::Parse(text.data(), text.size(), &value), 0);
  EXPECT_TRUE(value.getObject(&config));
  return config;
}

void waitFor(const std::atomic<bool>& flag) {
  while (!flag) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// False when the time ran out first.
bool waitFor(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

TEST(ServiceRelease, NoEventBeginsOnceReleaseHasReturned) {
  constexpr int kSessions = 500;
  constexpr int kReports = 200;
  skyra::AndroidRuntime::setJavaVM(stubVm());
  JNIEnv* env = stubEnv();
  const skyra::sp<skyra::JSONObject> config = busySource(kReports);

  std::vector<std::unique_ptr<Session>> sessions;
  int closedWhileSending = 0;
  for (int i = 0; i < kSessions; ++i) {
    Session& session = *sessions.emplace_back(std::make_unique<Session>());
    skyra::sp<JSkyraService> service =
        new JSkyraService(env, &gOpaque, &session, &gOpaque, /*postEvent=*/nullptr);
    service->init();
    ASSERT_TRUE(service->addExtraRef(env, &gOpaque));
    service->createSourceOrSink(true, "wlan0", "tv", config, nullptr, 0);
    while (session.events == 0) std::this_thread::yield();
    service->release();
    session.released = true;
    service.clear();
    waitFor(session.peerGone);
    if (session.events < kReports + 1) ++closedWhileSending;
  }

  int late = 0;
  for (const auto& session : sessions) late += session->late;
  EXPECT_EQ(late, 0) << "events that began after release() returned";
  // Releases came while the source was still reporting, so the race was run.
  EXPECT_GT(closedWhileSending, kSessions / 10);
}

// An application that mirrors to two screens, whose error handler closes both services: when the
// network drops, each service's thread is in its listener, releasing the other's service. Neither
// release may wait for the other's event to end, since that event waits for this one.
TEST(ServiceRelease, ListenersThatReleaseEachOthersServiceGoOn) {
  constexpr int kRounds = 20;
  skyra::AndroidRuntime::setJavaVM(stubVm());
  JNIEnv* env = stubEnv();
  const skyra::sp<skyra::JSONObject> config = busySource(/*reports=*/1);

  for (int round = 0; round < kRounds; ++round) {
    auto sessions = std::make_unique<Session[]>(2);
    skyra::sp<JSkyraService> services[2];
    std::atomic<int> inListener = 0;
    std::atomic<int> handled = 0;
    for (int i = 0; i < 2; ++i) {
      sessions[i].onError = [&, other = 1 - i] {
        ++inListener;
        // Both listeners have begun before either releases.
        waitFor([&] { return inListener == 2; }, std::chrono::seconds(10));
        services[other]->release();
        ++handled;
      };
      services[i] = new JSkyraService(env, &gOpaque, &sessions[i], &gOpaque, /*postEvent=*/nullptr);
      services[i]->init();
      ASSERT_TRUE(services[i]->addExtraRef(env, &gOpaque));
    }
    for (const auto& service : services) {
      service->createSourceOrSink(true, "wlan0", "tv", config, nullptr, 0);
    }
    if (!waitFor([&] { return handled == 2; }, std::chrono::seconds(10))) {
      // The services' threads hold each other for ever, and with them the sessions.
      sessions.release();
      FAIL() << "round " << round << ": the listeners still wait for each other";
    }
    for (auto& service : services) service.clear();
    for (int i = 0; i < 2; ++i) waitFor(sessions[i].peerGone);
  }
}

}  // namespace
}  // namespace mirroring
