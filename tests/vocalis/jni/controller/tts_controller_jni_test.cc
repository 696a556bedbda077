// The controller's natives driven from several threads at once, as a careless application drives
// them, with a stand-in for the virtual machine: the sanitizers watch the deletion of a controller
// whose requests other threads set up, read and finalize meanwhile.
#include <gmock/gmock.h>
#include <jni.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/vocalis/engine/controller/support.h"

#define NATIVE(name) Java_com_velmor_speech_tts_engine_AbstractTtsController_##name

extern "C" {
jlong NATIVE(jniConstruct)(JNIEnv*, jobject);
jboolean NATIVE(jniInit)(JNIEnv*, jobject, jlong, jstring, jstring);
jlong NATIVE(jniSyncSetupBuffered)(JNIEnv*, jobject, jlong, jbyteArray, jbyteArray);
jbyteArray NATIVE(jniSyncReadBuffered)(JNIEnv*, jobject, jlong, jlong);
void NATIVE(jniSyncFinalizeBuffered)(JNIEnv*, jobject, jlong);
void NATIVE(jniDelete)(JNIEnv*, jobject, jlong);
}

namespace speech::tts {
namespace {

// Every local reference but the class is an array or a string of its own, freed when it is let go.
struct ByteArray : _jbyteArray {
  std::string bytes;
};
struct String : _jstring {
  std::u16string units;
};

_jclass gClass;  // Of the controller object, which has no field "mAssetManager" here.

std::string& BytesOf(jobject array) { return static_cast<ByteArray*>(array)->bytes; }

JavaVM* StubVm();

JNIEnv* StubEnv() {
  static const JNINativeInterface_ functions = [] {
    JNINativeInterface_ table{};
    table.GetJavaVM = [](JNIEnv*, JavaVM** vm) {
      *vm = StubVm();
      return JNI_OK;
    };
    table.FindClass = [](JNIEnv*, const char*) -> jclass { return nullptr; };
    table.GetObjectClass = [](JNIEnv*, jobject) -> jclass { return &gClass; };
    table.GetFieldID = [](JNIEnv*, jclass, const char*, const char*) -> jfieldID {
      return nullptr;
    };
    table.DeleteLocalRef = [](JNIEnv*, jobject object) {
      if (object != &gClass) delete static_cast<ByteArray*>(object);
    };
    table.ExceptionCheck = [](JNIEnv*) -> jboolean { return JNI_FALSE; };
    table.ExceptionClear = [](JNIEnv*) {};
    table.GetStringLength = [](JNIEnv*, jstring text) -> jsize {
      return static_cast<String*>(text)->units.size();
    };
    table.GetStringRegion = [](JNIEnv*, jstring text, jsize at, jsize count, jchar* to) {
      const std::u16string& units = static_cast<String*>(text)->units;
      std::copy(units.begin() + at, units.begin() + at + count, to);
    };
    table.NewByteArray = [](JNIEnv*, jsize length) -> jbyteArray {
      return new ByteArray{{}, std::string(length, '\0')};
    };
    table.GetArrayLength = [](JNIEnv*, jarray array) -> jsize { return BytesOf(array).size(); };
    table.GetByteArrayRegion = [](JNIEnv*, jbyteArray array, jsize at, jsize count, jbyte* to) {
      BytesOf(array).copy(reinterpret_cast<char*>(to), count, at);
    };
    table.SetByteArrayRegion = [](JNIEnv*, jbyteArray array, jsize at, jsize count,
                                  const jbyte* from) {
      BytesOf(array).replace(at, count, reinterpret_cast<const char*>(from), count);
    };
    return table;
  }();
  static JNIEnv env{&functions};
  return &env;
}

JavaVM* StubVm() {
  static const JNIInvokeInterface_ functions = [] {
    JNIInvokeInterface_ table{};
    table.GetEnv = [](JavaVM*, void** env, jint) {
      *env = StubEnv();
      return JNI_OK;
    };
    return table;
  }();
  static JavaVM vm{&functions};
  return &vm;
}

// What the application hands the natives: byte arrays of messages, and strings.
struct Bytes {
  explicit Bytes(const google::protobuf::Message& message)
      : array{{}, message.SerializeAsString()} {}
  jbyteArray get() { return &array; }
  ByteArray array;
};

struct Text {
  explicit Text(const std::string& text) : string{{}, {text.begin(), text.end()}} {}
  jstring get() { return &string; }
  String string;
};

// Lets the threads go together once all have arrived.
class Start {
 public:
  explicit Start(int threads) : waiting_(threads) {}
  void ArriveAndWait() {
    --waiting_;
    while (waiting_ > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

jlong NewController(JNIEnv* env) {
  _jobject self;
  const jlong controller = NATIVE(jniConstruct)(env, &self);
  Text definition(Through("CopyStream").DebugString());
  Text data_path("");
  EXPECT_TRUE(NATIVE(jniInit)(env, nullptr, controller, definition.get(), data_path.get()));
  return controller;
}

// Reads until a read is refused: past its end a request gives the end of the stream again.
void ReadUntilRefused(JNIEnv* env, jlong controller, jlong request) {
  while (const jbyteArray event = NATIVE(jniSyncReadBuffered)(env, nullptr, controller, request)) {
    env->DeleteLocalRef(event);
  }
}

// The natives' refusals are lines of their own source; the message library's own reasons and
// those of what the natives call come beside them.
TEST(ControllerNatives, RefusalsAreLinesOfTheNativesSource) {
  JNIEnv* env = StubEnv();
  _jobject self;
  const jlong controller = NATIVE(jniConstruct)(env, &self);
  Text data_path("");
  Bytes sentence(Saying("a"));
  Bytes session(Session());
  const host::LogCapture log;
  for (const char* definition : {"stream {", "\x01"}) {
    Text text(definition);
    EXPECT_FALSE(NATIVE(jniInit)(env, nullptr, controller, text.get(), data_path.get()));
  }
  EXPECT_EQ(NATIVE(jniSyncSetupBuffered)(env, nullptr, controller, sentence.get(), session.get()),
            0);
  NATIVE(jniDelete)(env, nullptr, controller);
  std::vector<std::string> natives_lines;
  for (const host::LogEntry& entry : log.entries()) {
    if (entry.text.rfind("tts_controller_jni:", 0) == 0 &&
        entry.text.find("google/protobuf/") == std::string::npos) {
      natives_lines.push_back(entry.text.substr(entry.text.find(' ') + 1));
    }
  }
  EXPECT_THAT(natives_lines, testing::ElementsAre("Failed parsing proto - not binary or text!\n",
                                                  "Failed parsing proto - not binary or text!\n",
                                                  "Failed to initialize synthesis\n"));
}

// A read names a live controller and a live request; the request need not be that controller's.
TEST(ControllerNatives, ARequestIsReadThroughAnyLiveController) {
  JNIEnv* env = StubEnv();
  const jlong owner = NewController(env);
  const jlong other = NewController(env);
  Bytes sentence(Saying("a"));
  Bytes session(Session());
  const jlong request =
      NATIVE(jniSyncSetupBuffered)(env, nullptr, owner, sentence.get(), session.get());
  ASSERT_NE(request, 0);
  const jbyteArray event = NATIVE(jniSyncReadBuffered)(env, nullptr, other, request);
  ASSERT_NE(event, nullptr);
  TtsControllerEvent read;
  ASSERT_TRUE(read.ParseFromString(BytesOf(event)));
  EXPECT_EQ(read.read_status(), READ_STATUS_SUCCESS);
  env->DeleteLocalRef(event);
  NATIVE(jniSyncFinalizeBuffered)(env, nullptr, request);
  NATIVE(jniDelete)(env, nullptr, other);
  NATIVE(jniDelete)(env, nullptr, owner);
}

// Threads set up requests and read them, and one finalizes what the others leave, while the main
// thread deletes the controller: each request is freed once, those set up during the deletion
// included, and no call follows a freed object.
TEST(ControllerNatives, ADeletionRacingReadsSetUpsAndFinalizesFreesEachRequestOnce) {
  constexpr int kRounds = 30;
  constexpr int kSpeakers = 3;
  JNIEnv* env = StubEnv();
  const host::LogCapture log;
  Bytes sentence(Saying("a few words"));
  Bytes session(Session());

  for (int round = 0; round < kRounds; ++round) {
    const jlong controller = NewController(env);
    std::vector<jlong> left_open(8);
    for (jlong& request : left_open) {
      request =
          NATIVE(jniSyncSetupBuffered)(env, nullptr, controller, sentence.get(), session.get());
      ASSERT_NE(request, 0);
    }
    Start start(kSpeakers + 2);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSpeakers; ++i) {
      threads.emplace_back([&] {
        start.ArriveAndWait();
        for (jlong request; (request = NATIVE(jniSyncSetupBuffered)(
                                 env, nullptr, controller, sentence.get(), session.get())) != 0;) {
          ReadUntilRefused(env, controller, request);
        }
      });
    }
    threads.emplace_back([&] {
      start.ArriveAndWait();
      for (const jlong request : left_open) {
        ReadUntilRefused(env, controller, request);
        NATIVE(jniSyncFinalizeBuffered)(env, nullptr, request);
      }
    });
    start.ArriveAndWait();
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 5)));
    NATIVE(jniDelete)(env, nullptr, controller);
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_FALSE(log.Contains("jniDelete: refused"));
}

}  // namespace
}  // namespace speech::tts
