// The natives of AbstractTtsController. They throw nothing: a failure is a log line and the result
// false, 0 or null. A handle that is not live, as one already freed, is such a failure.
//
// The application's threads may share a controller and its requests. Loading the voice takes the
// controller's whole turn; setting up and reading requests share it, since each request has a
// pipeline of its own, and the reads of one request take turns.

#include <google/protobuf/text_format.h>

#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/strings.h"
#include "jni/exceptions.h"
#include "jni/live_handles.h"
#include "jni/references.h"
#include "jni/strings.h"
#include "jni/values.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/engine/text/jni_utils.h"
#include "vocalis/jni/controller/asset_manager_lease.h"
#include "vocalis/jni/controller/log_hooks.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/api/tts_controller_jni"

#define CONTROLLER_NATIVE(name) \
  JNICALL Java_com_velmor_speech_tts_engine_AbstractTtsController_##name

namespace speech::tts {
namespace {

// Java's "no object": refused with these texts alone, apart from a handle that is no longer live.
constexpr jlong kNoObject = 0;
constexpr char kInvalidController[] = "Invalid controller handle";
constexpr char kInvalidRequest[] = "Invalid state handle";

// The lease is the first base so that it outlasts the voice's open files.
//
// A controller knows the handles of its open requests, since deleting it frees them: an
// application whose read loop was left by an exception never finalizes that request, and the
// request, which keeps the controller alive, would otherwise hold the voice's files and memory for
// the life of the process.
class JniTtsController : private AssetManagerLease, public TtsController {
 public:
  JniTtsController(JNIEnv* env, jobject asset_manager) : AssetManagerLease(env, asset_manager) {}

  // False once the controller was deleted: then the caller frees the request.
  bool AddRequest(jlong handle) {
    std::lock_guard lock(requests_mutex_);
    if (deleted_) return false;
    open_requests_.insert(handle);
    return true;
  }

  // False when the request is no longer open: the controller's deletion, or another call, frees it.
  bool ForgetRequest(jlong handle) {
    std::lock_guard lock(requests_mutex_);
    return open_requests_.erase(handle) > 0;
  }

  // The requests still open, which are now the caller's to free; none is added from now on. They
  // leave the set, so that a finalize that races the deletion leaves each to the deletion and
  // neither call finds the handle already freed.
  std::vector<jlong> CloseRequests() {
    std::lock_guard lock(requests_mutex_);
    deleted_ = true;
    std::vector<jlong> requests(open_requests_.begin(), open_requests_.end());
    open_requests_.clear();
    return requests;
  }

 private:
  std::mutex requests_mutex_;
  bool deleted_ = false;
  std::set<jlong> open_requests_;
};

// A request borrows its controller's voice, so it keeps the controller alive: a controller that
// Java deletes is refused to every caller, and destroyed once the reads that still run on its
// requests have ended.
struct JavaRequest {
  std::shared_ptr<JniTtsController> controller;
  std::unique_ptr<BufferedRequest> request;
};

// Logs a failure and gives the neutral result.
template <typename Result>
Result Fail(const char* message) {
  LOG(ERROR) << message;
  return Result();
}

template <typename Body, typename Result = std::invoke_result_t<Body>>
Result WithoutExceptions(Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& exception) {
    return Fail<Result>(exception.what());
  }
}

// Runs a native that may reach a stage, which may in turn call back into Java.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result WithJvmRecorded(JNIEnv* env, Body body) {
  if (!UpdateJvmInstance(env)) return Fail<Result>("jni: Failed to update JVM instance");
  return WithoutExceptions(body);
}

// Without the field, the virtual machine's own error is left pending for Java to see.
jobject AssetManagerOf(JNIEnv* env, jobject controller) {
  const jni::LocalRef type(env, env->GetObjectClass(controller));
  const jfieldID field =
      env->GetFieldID(type.get(), "mAssetManager", "Landroid/content/res/AssetManager;");
  if (field == nullptr) {
    return Fail<jobject>("Controller class is missing required mAssetManager field!");
  }
  return env->GetObjectField(controller, field);
}

bool Init(JniTtsController* controller, const std::optional<std::string>& definition_text,
          const std::optional<std::string>& data_path) {
  if (controller == nullptr) return Fail<bool>(kInvalidController);
  // The refusal is this native's own line, as the others are. A null string, which has no
  // characters to read, is refused with the line of what it stands for rather than followed.
  sarno::PipelineDef definition;
  if (!definition_text ||
      (!definition.ParseFromString(*definition_text) &&
       !google::protobuf::TextFormat::ParseFromString(*definition_text, &definition))) {
    return Fail<bool>("Failed parsing proto - not binary or text!");
  }
  return (data_path && controller->Init(definition, *data_path)) ||
         Fail<bool>("Failed to initialize controller!");
}

// A null array, which has no elements to read, fails as bytes that do not parse would, rather than
// being followed.
bool ParseByteArray(JNIEnv* env, jbyteArray array, google::protobuf::Message* message) {
  const std::optional<std::string> bytes = jni::ToBytes(env, array);
  return bytes && message->ParseFromString(*bytes);
}

// A lone text that is itself a sentence in the text format stands for that sentence.
void ExpandTextFormatSentence(Sentence* sentence) {
  if (sentence->say_size() != 1 || !base::StartsWith(sentence->say(0).text(), "say {")) return;
  Sentence inner;
  if (google::protobuf::TextFormat::ParseFromString(sentence->say(0).text(), &inner)) {
    sentence->Swap(&inner);
  }
}

jlong SetUpRequest(JNIEnv* env, const std::shared_ptr<JniTtsController>& controller,
                   jbyteArray sentence_bytes, jbyteArray session_bytes) {
  if (controller == nullptr) return Fail<jlong>(kInvalidController);
  Sentence sentence;
  if (!ParseByteArray(env, sentence_bytes, &sentence)) return Fail<jlong>("Invalid sentence proto");
  ExpandTextFormatSentence(&sentence);
  SessionParams session;
  if (!ParseByteArray(env, session_bytes, &session)) return Fail<jlong>("Invalid session params");

  std::unique_ptr<BufferedRequest> request = controller->SyncSetupBuffered(sentence, session);
  if (!request) return Fail<jlong>("Failed to initialize synthesis");
  const jlong handle = jni::LiveHandles::Add(
      std::make_shared<JavaRequest>(JavaRequest{controller, std::move(request)}));
  // A deletion that came while the request was set up did not see it.
  if (controller->AddRequest(handle)) return handle;
  jni::LiveHandles::Release<JavaRequest>(handle, "jniSyncSetupBuffered");
  return Fail<jlong>(kInvalidController);
}

void FinalizeRequest(jlong handle) {
  const std::shared_ptr<JavaRequest> request =
      jni::LiveHandles::Find<JavaRequest>(handle, "jniSyncFinalizeBuffered");
  if (request != nullptr && request->controller->ForgetRequest(handle)) {
    jni::LiveHandles::Release<JavaRequest>(handle, "jniSyncFinalizeBuffered");
  }
}

void DeleteController(jlong handle) {
  const std::shared_ptr<JniTtsController> controller =
      jni::LiveHandles::Release<JniTtsController>(handle, "jniDelete");
  if (controller == nullptr) return;
  const std::vector<jlong> open_requests = controller->CloseRequests();
  LOG_IF(WARNING, !open_requests.empty())
      << "Deleting a controller whose " << open_requests.size()
      << " request(s) were not finalized: they are ended and freed with it";
  for (const jlong request : open_requests) {
    jni::LiveHandles::Release<JavaRequest>(request, "jniDelete");
  }
}

jbyteArray ReadEvent(JNIEnv* env, JniTtsController* controller, JavaRequest* request) {
  if (controller == nullptr) return Fail<jbyteArray>(kInvalidController);
  if (request == nullptr) return Fail<jbyteArray>(kInvalidRequest);
  TtsControllerEvent event;
  if (controller->SyncReadBuffered(request->request.get(), &event) == READ_STATUS_ERROR) {
    return nullptr;
  }

  // Partial, since a token that a grammar filled may lack a required field. The event is written
  // before the array is made and then copied in, so no array is made for one that cannot be
  // written, and none has elements to be got or given back.
  std::string bytes;
  if (!event.SerializePartialToString(&bytes)) {
    return Fail<jbyteArray>("Failed to serialize result");
  }
  const jbyteArray array = jni::NewByteArray(env, bytes);
  if (array != nullptr) return array;
  jni::ClearPendingException(env);
  return Fail<jbyteArray>("Failed to allocate output buffer");
}

// For a call that only reads the controller.
jni::LiveHandles::Turn<JniTtsController> ControllerOf(jlong handle, const char* operation) {
  return jni::LiveHandles::ShareTurn<JniTtsController>(handle, operation);
}

}  // namespace

extern "C" {

JNIEXPORT jlong CONTROLLER_NATIVE(jniConstruct)(JNIEnv* env, jobject self) {
  return WithoutExceptions([&] {
    InstallLogHooks();
    const jni::LocalRef asset_manager(env, AssetManagerOf(env, self));
    return jni::LiveHandles::Add(std::make_shared<JniTtsController>(env, asset_manager.get()));
  });
}

JNIEXPORT jboolean CONTROLLER_NATIVE(jniInit)(JNIEnv* env, jobject, jlong controller,
                                              jstring definition, jstring data_path) {
  return WithJvmRecorded(env, [&] {
    if (controller == kNoObject) return Fail<bool>(kInvalidController);
    const auto loading = jni::LiveHandles::TakeTurn<JniTtsController>(controller, "jniInit");
    // Both strings are read as standard UTF-8, not as the virtual machine's own UTF-8: that one
    // writes a character beyond U+FFFF as two three-byte halves, so a data path or a file name of
    // the definition that holds one would name a file that is not there.
    return Init(loading.shared().get(), jni::ToString(env, definition),
                jni::ToString(env, data_path));
  });
}

JNIEXPORT jlong CONTROLLER_NATIVE(jniSyncSetupBuffered)(JNIEnv* env, jobject, jlong controller,
                                                        jbyteArray sentence, jbyteArray session) {
  return WithJvmRecorded(env, [&] {
    if (controller == kNoObject) return Fail<jlong>(kInvalidController);
    return SetUpRequest(env, ControllerOf(controller, "jniSyncSetupBuffered").shared(), sentence,
                        session);
  });
}

JNIEXPORT jbyteArray CONTROLLER_NATIVE(jniSyncReadBuffered)(JNIEnv* env, jobject, jlong controller,
                                                            jlong request) {
  return WithJvmRecorded(env, [&] {
    if (controller == kNoObject) return Fail<jbyteArray>(kInvalidController);
    if (request == kNoObject) return Fail<jbyteArray>(kInvalidRequest);
    const auto reading = ControllerOf(controller, "jniSyncReadBuffered");
    const auto read = jni::LiveHandles::TakeTurn<JavaRequest>(request, "jniSyncReadBuffered");
    return ReadEvent(env, reading.shared().get(), read.shared().get());
  });
}

JNIEXPORT void CONTROLLER_NATIVE(jniSyncFinalizeBuffered)(JNIEnv* env, jobject, jlong request) {
  WithJvmRecorded(env, [&] {
    if (request == kNoObject) return Fail<void>(kInvalidRequest);
    FinalizeRequest(request);
  });
}

JNIEXPORT void CONTROLLER_NATIVE(jniDelete)(JNIEnv*, jobject, jlong controller) {
  WithoutExceptions([&] {
    if (controller == kNoObject) return Fail<void>(kInvalidController);
    DeleteController(controller);
  });
}

}  // extern "C"

}  // namespace speech::tts
