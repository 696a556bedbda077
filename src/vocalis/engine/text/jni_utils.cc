#include "vocalis/engine/text/jni_utils.h"

#include <atomic>
#include <optional>
#include <utility>

#include "jni/exceptions.h"
#include "jni/references.h"
#include "jni/values.h"
#include "vocalis/framework/log/engine_log.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/i18n/jni_utils"

namespace speech::tts {
namespace {

constexpr char kStringHandlerClass[] = "com/velmor/speech/tts/engine/StringHandler";
constexpr char kBytesToBytes[] = "([B)[B";

std::atomic<JavaVM*> recorded_vm{nullptr};

// A global reference that is never deleted.
std::atomic<jclass> string_handler{nullptr};

// Null when the class cannot be found. A thread that native code attached sees none of the
// application's classes, so the first look-up is made on a Java thread and kept.
jclass FindStringHandler(JNIEnv* env) {
  jclass kept = string_handler.load();
  if (kept != nullptr) return kept;

  const jni::LocalRef found(env, env->FindClass(kStringHandlerClass));
  if (!found) {
    env->ExceptionClear();
    return nullptr;
  }
  const auto global = static_cast<jclass>(env->NewGlobalRef(found.get()));
  if (string_handler.compare_exchange_strong(kept, global)) return global;
  env->DeleteGlobalRef(global);
  return kept;
}

// A failure may leave an exception pending.
bool CallStringHandler(JNIEnv* env, const char* method_name, std::string_view input,
                       std::string* out) {
  const jclass handler = FindStringHandler(env);
  if (handler == nullptr) {
    FENRA_LOG_ERROR("Failed to lookup string handler class");
    return false;
  }
  const jmethodID method = env->GetStaticMethodID(handler, method_name, kBytesToBytes);
  if (method == nullptr) {
    FENRA_LOG_ERROR("Failed to lookup java method \"%s\"", method_name);
    return false;
  }
  const jni::LocalRef argument(env, jni::NewByteArray(env, input));
  if (!argument) {
    FENRA_LOG_ERROR("Failed to allocate input byte array");
    return false;
  }
  const jni::LocalRef result(env, env->CallStaticObjectMethod(handler, method, argument.get()));
  if (env->ExceptionCheck() || !result) {
    FENRA_LOG_ERROR("Failed to call static string method %s", method_name);
    return false;
  }
  std::optional<std::string> bytes = jni::ToBytes(env, static_cast<jbyteArray>(result.get()));
  if (!bytes) {
    FENRA_LOG_ERROR("Failed to get output byte array bytes");
    return false;
  }
  *out = std::move(*bytes);
  return true;
}

}  // namespace

bool UpdateJvmInstance(JNIEnv* env) {
  if (env == nullptr) {
    FENRA_LOG_ERROR("Invalid execution environment!");
    return false;
  }
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) < 0 || vm == nullptr) {
    FENRA_LOG_ERROR("Failed to fetch Java VM!");
    return false;
  }
  recorded_vm.store(vm);
  FindStringHandler(env);
  return true;
}

bool CallStaticStringMethod(const char* method_name, std::string_view input, std::string* out) {
  JavaVM* vm = recorded_vm.load();
  if (vm == nullptr) {
    FENRA_LOG_ERROR("No virtual machine found!");
    return false;
  }
  const jni::ScopedAttachment thread(vm);
  if (thread.env() == nullptr) {
    FENRA_LOG_ERROR("Could not attach thread to JVM (rc: %d, env: %p)", thread.result(),
                    thread.env_slot());
    return false;
  }
  if (CallStringHandler(thread.env(), method_name, input, out)) return true;
  jni::ClearPendingException(thread.env());
  return false;
}

}  // namespace speech::tts
