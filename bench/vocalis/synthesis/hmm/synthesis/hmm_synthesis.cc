// Full HMM synthesis from context labels to samples, on one core: its speed as a multiple of real
// time for each excitation, whole and in chunks, how soon the first chunk of a long sentence comes
// as a share of the whole, and the memory held after many requests.
#include <chrono>
#include <string>
#include <vector>

#include "bench/support/hmm_sentence.h"
#include "bench/support/ratio.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/synthesis/hmm_synthesis.h"

namespace {

using namespace speech::fenra;
using namespace speech::fenra::hmm;

constexpr int kChunk = 1024;  // Samples.
constexpr double kSampleRate = 16000;

size_t Whole(const HmmVoice& voice, const TreeMap& params) {
  SynthesisRequest request;
  request.utterance = bench::HmmSentence();
  if (!GenerateAudio(voice, params, nullptr, &request)) return 0;
  bench::KeepAlive(request.waveform->get()->samples);
  return request.waveform->get()->samples.size();
}

// In chunks; the seconds until the first chunk go to `first_chunk`.
size_t Chunked(const HmmVoice& voice, const TreeMap& params, double* first_chunk = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  auto utterance = bench::HmmSentence();
  auto state = CreateSynthesisState(voice, params, nullptr, utterance.get());
  std::vector<int16_t> chunk(kChunk);
  size_t total = 0;
  while (state != nullptr && state->status != kStatusFinished && state->status != kStatusFailed) {
    total += SynthesizeChunk(state.get(), chunk.data(), kChunk);
    if (first_chunk != nullptr && total > 0 && *first_chunk < 0) {
      *first_chunk =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::KeepAlive(chunk);
  }
  return total;
}

}  // namespace

int main() {
  auto voice = HmmVoice::Read(*test_support::OpenBytes(samples::HmmVoiceFile(true)));
  if (voice == nullptr) return 1;
  for (const char* excitation : {"pulse", "ap_embedded", "ap_embedded_pulses"}) {
    TreeMap params;
    params.GetOrCreateSubMap("hmms")->SetString("excitation_type", excitation);
    size_t samples = 0;
    double seconds = bench::Seconds([&] { samples = Whole(*voice, params); });
    bench::PrintRatio(std::string("full HMM, labels to samples, times real time, ") + excitation,
                      samples / kSampleRate, seconds, ">= 100");
    seconds = bench::Seconds([&] { samples = Chunked(*voice, params); });
    bench::PrintRatio(std::string("full HMM, in chunks, times real time, ") + excitation,
                      samples / kSampleRate, seconds, ">= 100");
  }

  const TreeMap params;
  double first_chunk = -1;
  const double whole = bench::Seconds([&] {
    first_chunk = -1;
    Chunked(*voice, params, &first_chunk);
  });
  bench::PrintRatio("full HMM, first chunk of a long sentence / the whole", first_chunk, whole);

  for (int i = 0; i < 100; ++i) Whole(*voice, params);
  const double after_100 = bench::PeakResidentBytes();
  for (int i = 0; i < 1000; ++i) Whole(*voice, params);
  bench::PrintRatio("full HMM, peak memory after 1100 requests / after 100",
                    bench::PeakResidentBytes(), after_100, "~ 1");
}
