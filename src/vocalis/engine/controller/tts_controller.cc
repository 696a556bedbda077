#include "vocalis/engine/controller/tts_controller.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/utterance/markup_values.h"
#include "vocalis/framework/resources/proto_files.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/api/tts_controller"

namespace speech::tts {
namespace {

// The characters that a value other than a string or message takes when written: the digits and
// sign of a number (a fraction as printed, "%g"), one for a flag or a named constant.
int64_t ValueCharacters(const google::protobuf::Reflection& reflection,
                        const google::protobuf::Message& message,
                        const google::protobuf::FieldDescriptor* field, int index) {
  using google::protobuf::FieldDescriptor;
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(repeated ? reflection.GetRepeatedInt32(message, field, index)
                                     : reflection.GetInt32(message, field))
          .size();
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(repeated ? reflection.GetRepeatedInt64(message, field, index)
                                     : reflection.GetInt64(message, field))
          .size();
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(repeated ? reflection.GetRepeatedUInt32(message, field, index)
                                     : reflection.GetUInt32(message, field))
          .size();
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(repeated ? reflection.GetRepeatedUInt64(message, field, index)
                                     : reflection.GetUInt64(message, field))
          .size();
    case FieldDescriptor::CPPTYPE_FLOAT:
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      const double value = field->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT
                               ? (repeated ? reflection.GetRepeatedFloat(message, field, index)
                                           : reflection.GetFloat(message, field))
                               : (repeated ? reflection.GetRepeatedDouble(message, field, index)
                                           : reflection.GetDouble(message, field));
      return base::FormatToString("%g", value).size();
    }
    default:
      return 1;
  }
}

// The Unicode characters of every value of the message and of the messages inside it: those of
// its strings, where a byte that does not continue a UTF-8 sequence begins a character, and those
// that its other values take when written, so that markup of numbers alone is bounded as text is.
int64_t TextCharacters(const google::protobuf::Message& message) {
  const google::protobuf::Reflection& reflection = *message.GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  reflection.ListFields(message, &fields);
  int64_t characters = 0;
  for (const google::protobuf::FieldDescriptor* field : fields) {
    const int count = field->is_repeated() ? reflection.FieldSize(message, field) : 1;
    for (int i = 0; i < count; ++i) {
      if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) {
        characters +=
            TextCharacters(field->is_repeated() ? reflection.GetRepeatedMessage(message, field, i)
                                                : reflection.GetMessage(message, field));
      } else if (field->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_STRING) {
        std::string scratch;
        const std::string& text =
            field->is_repeated()
                ? reflection.GetRepeatedStringReference(message, field, i, &scratch)
                : reflection.GetStringReference(message, field, &scratch);
        characters += std::count_if(text.begin(), text.end(), [](char byte) {
          return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        });
      } else {
        characters += ValueCharacters(reflection, message, field, i);
      }
    }
  }
  return characters;
}

// Markup comes from the application: a sentence whose numbers no stage can use is refused whole,
// and so is one with more text than a request may hold.
bool UsableSentence(const Sentence& sentence) {
  std::string problem = SentenceProblem(sentence);
  LOG_IF(ERROR, !problem.empty()) << "Invalid markup: " << problem;
  if (!problem.empty()) return false;
  int64_t characters = 0;
  for (const Say& say : sentence.say()) characters += TextCharacters(say);
  if (characters > TtsController::kMaxSentenceCharacters) {
    LOG(ERROR) << "Text too long: the sentence holds " << characters
               << " characters, and one request may hold at most "
               << TtsController::kMaxSentenceCharacters;
    return false;
  }
  return true;
}

ReadStatus FailRead(const std::string& message, TtsControllerEvent* event) {
  LOG(ERROR) << message;
  if (event != nullptr) event->set_read_status(READ_STATUS_ERROR);
  return READ_STATUS_ERROR;
}

}  // namespace

TtsController::~TtsController() {
  TtsController::Cancel();
  TtsController::Flush();
}

bool TtsController::Init(const sarno::PipelineDef& definition, const std::string& data_path) {
  std::unique_ptr<sarno::ResourceManager> manager;
  if (!LocalPipelineRunner::LoadResources(definition, {data_path}, &manager)) {
    LOG(ERROR) << "Failed to load resources!";
    return false;
  }
  // A runner that has a voice refuses, so the manager that it borrows is never replaced.
  if (!sync_runner_.Init(definition, manager.get())) {
    LOG(ERROR) << "Failed to initialize synchronous pipeline!";
    return false;
  }
  // A voice that only one runner can use is not loaded: a later call may try another.
  if (!async_runner_.Init(definition, manager.get())) {
    LOG(ERROR) << "Failed to initialize asynchronous pipeline!";
    sync_runner_.Reset();
    return false;
  }
  resource_manager_ = std::move(manager);
  definition_ = definition;
  return true;
}

bool TtsController::InitFromFile(const std::string& path, const std::string& data_path) {
  sarno::PipelineDef definition;
  const sarno::Res status = base::EndsWith(path, ".pb")
                                ? sarno::ReadBinaryProtoFile(path, &definition)
                                : sarno::ReadTextProtoFile(path, &definition);
  if (status.code() != 0) {
    LOG(ERROR) << "Failed to read pipeline from \"" << path << "\"! Error:" << status;
    return false;
  }
  return Init(definition, data_path);
}

bool TtsController::InitFromResource(FileResource* resource, const std::string& data_path) {
  sarno::PipelineDef definition;
  if (!ReadProtoFromFileResource(resource, &definition)) {
    LOG(ERROR) << "Failed to read pipeline!";
    return false;
  }
  return Init(definition, data_path);
}

bool TtsController::Synthesize(const Sentence& sentence, const SessionParams& session,
                               std::vector<TtsControllerEvent>* events) {
  return UsableSentence(sentence) && sync_runner_.Synthesize(sentence, session, events);
}

bool TtsController::SynthesizeSingle(const Sentence& sentence, const SessionParams& session,
                                     TtsControllerEvent* event) {
  return UsableSentence(sentence) && sync_runner_.SynthesizeSingle(sentence, session, event);
}

std::unique_ptr<BufferedRequest> TtsController::SyncSetupBuffered(const Sentence& sentence,
                                                                  const SessionParams& session) {
  if (!UsableSentence(sentence)) return nullptr;
  auto request = std::make_unique<BufferedRequest>();
  if (!request->runner.Init(definition_, resource_manager_.get())) {
    LOG(ERROR) << "Failed to initialize pipeline!";
    return nullptr;
  }
  if (!request->runner.Setup(sentence, session)) {
    LOG(ERROR) << "Failed to initialize buffered mode!";
    return nullptr;
  }
  request->session = session;
  return request;
}

ReadStatus TtsController::SyncReadBuffered(BufferedRequest* request, TtsControllerEvent* event) {
  if (request == nullptr) return FailRead("Invalid state!", event);
  if (event == nullptr) return FailRead("Invalid output!", event);
  const ReadStatus status = request->runner.Read(event);
  if (status == READ_STATUS_ERROR) return FailRead("Read operation failed!", event);

  if (event->has_audio() && request->session.buffered_mode()) {
    const int sample_count = event->audio().samples().size() / sizeof(int16_t);
    const int buffer_size = request->session.audio_buffer_size();
    if (sample_count > buffer_size) {
      return FailRead(
          base::FormatToString("Too many samples (%d) for the supplied audio buffer size (%d)!",
                               sample_count, buffer_size),
          event);
    }
  }
  return status;
}

bool TtsController::StartAsync(const SessionParams& session, TtsControllerEventListener* listener) {
  Flush();  // The threads of an earlier session still read the pipe that is replaced here.
  async_runner_.ClearEventListeners();
  async_runner_.AddEventListener(listener);
  sentence_pipe_ = std::make_unique<SentencePipe>();
  async_runner_.SetSentenceReader(sentence_pipe_.get());
  return async_runner_.Start(session);
}

bool TtsController::WriteSentence(const Sentence& sentence) {
  if (!sentence_pipe_) {
    LOG(ERROR) << "Invalid sentence pipe!";
    return false;
  }
  return UsableSentence(sentence) && sentence_pipe_->Write(sentence);
}

bool TtsController::Flush() {
  if (!sentence_pipe_) return true;
  sentence_pipe_->Close();
  const bool finished = async_runner_.Wait();
  sentence_pipe_.reset();
  LOG_IF(ERROR, !finished) << "Failed to flush the pipeline!";
  return finished;
}

}  // namespace speech::tts
