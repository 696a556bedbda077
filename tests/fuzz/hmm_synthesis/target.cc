// Speaking with an HMM voice: a voice file that the full synthesizer ("hmm") loads says a short
// phrase in one go, and one that the embedded synthesizer loads says it block by block, as the
// synthesis stage asks of each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/embedded/embedded_hmm_synthesizer.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesizer.h"

namespace {

using namespace speech::fenra;

constexpr int kBlock = 512;
constexpr int kMaxBlocks = 4096;

std::unique_ptr<SynthesisRequest> Request() {
  auto request = std::make_unique<SynthesisRequest>();
  request->utterance = test_support::PhoneUtterance({"sil", "k", "aa", "t", "sil"});
  return request;
}

void SpeakWhole(const std::string& bytes) {
  HmmSynthesizer synthesizer;
  if (!synthesizer.LoadVoice(*test_support::OpenBytes(bytes))) return;
  synthesizer.GenerateWaveform(Request().get());
}

void SpeakInBlocks(const std::string& bytes) {
  EmbeddedHmmSynthesizer synthesizer;
  if (!synthesizer.LoadVoice(*test_support::OpenBytes(bytes))) return;
  const auto request = Request();
  const std::unique_ptr<SynthesisState> state = synthesizer.NewSynthesisState(request.get());
  if (state == nullptr) return;
  auto* embedded = static_cast<hmm::EmbeddedHmmSynthesisState*>(state.get());
  std::vector<int16_t> block(kBlock);
  for (int i = 0; i < kMaxBlocks && embedded->status != hmm::kStatusFinished &&
                  embedded->status != hmm::kStatusFailed;
       ++i) {
    synthesizer.SynthesizeBuffered(request.get(), block.data(), kBlock, state.get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetFenraLogCallback([](int, const char*, const char*) {});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SpeakWhole(bytes);
  SpeakInBlocks(bytes);
  return 0;
}
