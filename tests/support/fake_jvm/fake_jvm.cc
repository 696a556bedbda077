#include "tests/support/fake_jvm/fake_jvm.h"

#include <jni.h>

#include <atomic>
#include <utility>

#include "base/logging.h"
#include "vocalis/engine/text/jni_utils.h"

namespace test_support {
namespace {

// Every local reference is a byte array of its own, so that the sanitizers see a leaked one. A
// method id is the method's name.
struct ByteArray : _jbyteArray {
  std::string bytes;
};

std::string& BytesOf(jobject array) { return static_cast<ByteArray*>(array)->bytes; }

std::atomic<const FakeJvm::Handler*> live_handler{nullptr};
thread_local bool attached = false;
thread_local bool exception_pending = false;
thread_local const void* attach_slot = nullptr;

JavaVM* Vm();

jobject CallHandler(JNIEnv*, jclass, jmethodID method, va_list arguments) {
  const std::optional<std::string> result =
      (*live_handler)(reinterpret_cast<const char*>(method), BytesOf(va_arg(arguments, jobject)));
  exception_pending = !result;
  return result ? new ByteArray{{}, *result} : nullptr;
}

JNINativeInterface_ EnvFunctions() {
  static _jclass string_handler;
  JNINativeInterface_ table{};
  table.GetJavaVM = [](JNIEnv*, JavaVM** vm) {
    *vm = Vm();
    return JNI_OK;
  };
  table.FindClass = [](JNIEnv*, const char*) { return &string_handler; };
  table.NewGlobalRef = [](JNIEnv*, jobject object) { return object; };
  table.DeleteLocalRef = [](JNIEnv*, jobject object) {
    if (object != &string_handler) delete static_cast<ByteArray*>(object);
  };
  table.GetStaticMethodID = [](JNIEnv*, jclass, const char* name, const char*) {
    return reinterpret_cast<jmethodID>(const_cast<char*>(name));
  };
  table.CallStaticObjectMethodV = CallHandler;
  table.NewByteArray = [](JNIEnv*, jsize length) -> jbyteArray {
    return new ByteArray{{}, std::string(length, '\0')};
  };
  table.GetArrayLength = [](JNIEnv*, jarray array) -> jsize { return BytesOf(array).size(); };
  table.SetByteArrayRegion = [](JNIEnv*, jbyteArray array, jsize at, jsize n, const jbyte* from) {
    BytesOf(array).replace(at, n, reinterpret_cast<const char*>(from), n);
  };
  table.GetByteArrayRegion = [](JNIEnv*, jbyteArray array, jsize at, jsize n, jbyte* to) {
    BytesOf(array).copy(reinterpret_cast<char*>(to), n, at);
  };
  table.ExceptionCheck = [](JNIEnv*) -> jboolean { return exception_pending; };
  table.ExceptionDescribe = [](JNIEnv*) {};
  table.ExceptionClear = [](JNIEnv*) { exception_pending = false; };
  return table;
}

JNIEnv* Env() {
  static const JNINativeInterface_ functions = EnvFunctions();
  static JNIEnv env{&functions};
  return &env;
}

JNIInvokeInterface_ VmFunctions() {
  JNIInvokeInterface_ table{};
  table.GetEnv = [](JavaVM*, void** env, jint) {
    *env = attached ? Env() : nullptr;
    return attached ? JNI_OK : JNI_EDETACHED;
  };
  table.AttachCurrentThread = [](JavaVM*, void** env, void*) {
    attach_slot = env;
    attached = live_handler != nullptr;
    *env = attached ? Env() : nullptr;
    return attached ? JNI_OK : JNI_ERR;
  };
  table.DetachCurrentThread = [](JavaVM*) {
    attached = false;
    return JNI_OK;
  };
  return table;
}

JavaVM* Vm() {
  static const JNIInvokeInterface_ functions = VmFunctions();
  static JavaVM vm{&functions};
  return &vm;
}

}  // namespace

FakeJvm::FakeJvm(Handler handler) : handler_(std::move(handler)) {
  CHECK(live_handler.exchange(&handler_) == nullptr);
  CHECK(speech::tts::UpdateJvmInstance(Env()));
}

FakeJvm::~FakeJvm() { live_handler = nullptr; }

bool FakeJvm::ThreadIsInUse() { return attached || exception_pending; }

const void* FakeJvm::LastAttachSlot() { return attach_slot; }

}  // namespace test_support
