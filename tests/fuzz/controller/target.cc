// Controller messages from Java, as the natives receive them: a sentence and session parameters,
// each serialised, handed to the controller's buffered entry and read until the last event. The
// input is the sentence's length in two bytes, the sentence, then the session parameters.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/fuzz/controller/sample_voice_folder.h"
#include "vocalis/engine/controller/tts_controller.h"
#include "vocalis/framework/log/engine_log.h"

namespace {

using namespace speech::tts;

constexpr int kMostEvents = 256;

TtsController& Controller() {
  static TtsController* const kController = [] {
    auto* controller = new TtsController;
    if (!controller->Init(samples::HmmVoicePipeline(), fuzz::SampleVoiceFolder())) std::abort();
    return controller;
  }();
  return *kController;
}

}  // namespace

// The voice's folder and the controller take seconds to make, more on a busy machine: they are
// made before the first input, so that its time limit holds for the input's own work.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  Controller();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  if (size < 2) return 0;
  const size_t sentence_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  Sentence sentence;
  SessionParams session;
  if (!sentence.ParseFromString(std::string(bytes, sentence_size)) ||
      !session.ParseFromString(std::string(bytes + sentence_size, size - 2 - sentence_size))) {
    return 0;
  }
  // A longer session is no harder to read, only slower.
  if (session.audio_buffer_size() < 64) session.set_audio_buffer_size(64);
  const std::unique_ptr<BufferedRequest> request =
      Controller().SyncSetupBuffered(sentence, session);
  if (request == nullptr) return 0;
  for (int n = 0; n < kMostEvents; ++n) {
    TtsControllerEvent event;
    const ReadStatus status = Controller().SyncReadBuffered(request.get(), &event);
    if (status != READ_STATUS_SUCCESS) break;
  }
  return 0;
}
