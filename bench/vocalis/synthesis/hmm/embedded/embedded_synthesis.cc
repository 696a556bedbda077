// Embedded HMM synthesis from context labels to samples, on one core: its speed as a multiple of
// real time for each excitation, how soon the first block of a long sentence comes as a share of
// the whole, and the memory held after many requests.
#include <string>
#include <vector>

#include "bench/support/hmm_sentence.h"
#include "bench/support/ratio.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis.h"

namespace {

using namespace speech::fenra;
using namespace speech::fenra::hmm;

// Synthesizes the sentence in blocks of 1024 samples; returns the samples, and the seconds until
// the first block in `first_block`.
size_t Synthesize(const HmmVoice& voice, const TreeMap& configuration,
                  double* first_block = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  auto utterance = bench::HmmSentence();
  auto state = CreateEmbeddedSynthesisState(voice, configuration, nullptr, utterance.get());
  std::vector<int16_t> block(1024);
  size_t total = 0;
  while (state != nullptr && state->status != kStatusFinished && state->status != kStatusFailed) {
    total += GetAudio(block.data(), 1024, state.get());
    if (first_block != nullptr && total > 0 && *first_block < 0) {
      *first_block =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::KeepAlive(block);
  }
  return total;
}

}  // namespace

int main() {
  auto voice = HmmVoice::Read(*test_support::OpenBytes(samples::HmmVoiceFile(true)));
  if (voice == nullptr) return 1;
  for (const char* excitation : {"pulse", "ap_embedded", "lumeth_mcep_band_ap"}) {
    TreeMap configuration;
    configuration.GetOrCreateSubMap("hmms")->SetString("excitation_type", excitation);
    size_t samples = 0;
    const double seconds = bench::Seconds([&] { samples = Synthesize(*voice, configuration); });
    bench::PrintRatio(
        std::string("embedded HMM, labels to samples, times real time, ") + excitation,
        samples / 16000.0, seconds, ">= 100");
  }

  TreeMap configuration;
  double first_block = -1;
  const double whole = bench::Seconds([&] {
    first_block = -1;
    Synthesize(*voice, configuration, &first_block);
  });
  bench::PrintRatio("embedded HMM, first block of a long sentence / the whole", first_block, whole,
                    "<= 0.1");

  for (int i = 0; i < 100; ++i) Synthesize(*voice, configuration);
  const double after_100 = bench::PeakResidentBytes();
  for (int i = 0; i < 1000; ++i) Synthesize(*voice, configuration);
  bench::PrintRatio("embedded HMM, peak memory after 1100 requests / after 100",
                    bench::PeakResidentBytes(), after_100, "~ 1");
}
