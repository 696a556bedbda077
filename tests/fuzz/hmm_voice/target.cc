// HMM voices, full and embedded alike, as the voice resource reads them: in place from memory
// and from a stream. A voice that loads is asked for the densities of one label in every stream,
// as a synthesis does first.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"

namespace {

using speech::fenra::hmm::HmmVoice;

void AskForDensities(const HmmVoice& voice) {
  for (speech::fenra::hmm::ModelType type : voice.model_types()) {
    for (int state = 0; state < 5; ++state) {
      int index;
      speech::fenra::hmm::Pdf pdf;
      voice.GetPdf("k^s-iy+t=", type, state, &index, &pdf);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (test_support::FileKind kind :
       {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    const auto file = test_support::OpenBytes(bytes, kind);
    if (const auto voice = HmmVoice::Read(*file)) AskForDensities(*voice);
  }
  return 0;
}
