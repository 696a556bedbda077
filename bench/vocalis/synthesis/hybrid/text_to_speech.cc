// Text to samples with the sample HMM voice through the controller, on one core: the speed as a
// multiple of real time for each excitation, how soon a long sentence's first chunk comes as a
// share of the whole, the most memory that one request at the text limit holds and how soon its
// first chunk comes, and the memory held after many requests.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "samples/vocalis/english/english_front_end.h"
#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/engine/controller/tts_controller.h"

namespace {

using namespace speech::tts;
using Clock = std::chrono::steady_clock;

constexpr char kLongSentence[] =
    "The quick brown fox jumps over the lazy dog while forty two cats watch it from the garden "
    "wall, and then they all go home for dinner.";

constexpr int64_t kLimit = TtsController::kMaxSentenceCharacters;

// The long sentence over and over, as one text of `characters` characters.
std::string Prose(int64_t characters) {
  std::string text;
  while (static_cast<int64_t>(text.size()) < characters) text += std::string(kLongSentence) + " ";
  return text.substr(0, characters);
}

// The letters of the alphabet over and over, as one word.
std::string OneWord(int64_t characters) {
  std::string text;
  for (int64_t i = 0; i < characters; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The samples of a request, and when its first chunk came.
struct Listener : TtsControllerEventListener {
  void HandleEvent(const TtsControllerEvent& event) override {
    if (event.event_type() == TTS_EVENT_PRONUNCIATIONS_READY) pronunciations = Clock::now();
    if (!event.has_audio() || event.audio().samples().empty()) return;
    if (samples == 0) first_chunk = Clock::now();
    samples += event.audio().samples().size() / 2;
  }
  size_t samples = 0;
  Clock::time_point first_chunk;
  // The synthesis stage passes the pronunciations on once it has set up the models.
  Clock::time_point pronunciations;
};

class Voice {
 public:
  // With `front_end_only` the pipeline ends at the text front end, without synthesis.
  Voice(const std::string& method, const std::string& excitation, bool front_end_only = false) {
    samples::WriteHmmVoice(folder_.path(), method, excitation);
    ok_ = controller_.Init(
        front_end_only ? samples::EnglishPipeline() : samples::HmmVoicePipeline(), folder_.path());
  }
  bool ok() const { return ok_; }

  // Speaks one sentence in chunks of 1024 samples: the seconds until its first chunk, in all, and
  // until the synthesis stage's pronunciations event.
  size_t Speak(const std::string& text, double* first_chunk = nullptr, double* whole = nullptr,
               double* set_up = nullptr) {
    Listener listener;
    const auto start = Clock::now();
    controller_.StartAsync(
        test_support::FromText<SessionParams>("buffered_mode: true audio_buffer_size: 1024"),
        &listener);
    Sentence sentence;
    sentence.add_say()->set_text(text);
    controller_.WriteSentence(sentence);
    controller_.Flush();
    const auto end = Clock::now();
    if (first_chunk != nullptr) {
      *first_chunk = std::chrono::duration<double>(listener.first_chunk - start).count();
    }
    if (whole != nullptr) *whole = std::chrono::duration<double>(end - start).count();
    if (set_up != nullptr) {
      *set_up = std::chrono::duration<double>(listener.pronunciations - start).count();
    }
    return listener.samples;
  }

 private:
  test_support::TempFolder folder_;
  TtsController controller_;
  bool ok_ = false;
};

}  // namespace

// One request of the longest text that a request may hold: the most memory that it held over what
// the voice holds, and the seconds until its first chunk.
struct AtTheLimit {
  const char* kind;
  std::string text;
  double peak = 0;
  double first_chunk = 0;
};

int main() {
  // First, while the process is fresh: the peak of each long request over what the voice holds.
  std::vector<AtTheLimit> at_the_limit = {{"prose", Prose(kLimit)},
                                          {"digits", std::string(kLimit, '7')},
                                          {"one word", OneWord(kLimit)}};
  {
    Voice voice("embedded_hmm", "");
    if (!voice.ok()) return 1;
    for (AtTheLimit& request : at_the_limit) {
      const double held_before = bench::ResidentBytes();
      bench::ResetPeakResident();
      if (voice.Speak(request.text, &request.first_chunk) == 0) return 1;
      request.peak = bench::PeakResidentBytesSinceReset() - held_before;
    }
  }

  struct Case {
    const char* method;
    const char* excitation;
  };
  for (const Case& c :
       {Case{"embedded_hmm", ""}, Case{"embedded_hmm", "ap_embedded"},
        Case{"embedded_hmm", "lumeth_mcep_band_ap"}, Case{"hmm", ""}, Case{"hmm", "ap_embedded"}}) {
    Voice voice(c.method, c.excitation);
    if (!voice.ok()) return 1;
    size_t samples = 0;
    const double seconds = bench::Seconds([&] { samples = voice.Speak(kLongSentence); });
    bench::PrintRatio(std::string("text to samples, times real time, ") + c.method + " " +
                          (*c.excitation != 0 ? c.excitation : "pulse"),
                      samples / 16000.0, seconds, ">= 100");
  }

  Voice embedded("embedded_hmm", "");
  Voice front_end_only("embedded_hmm", "", /*front_end_only=*/true);
  if (!front_end_only.ok()) return 1;
  double first_chunk = 0, whole = 0, set_up = 0, front_end = 0;
  double least_ratio = 1, least_set_up = 1, least_front_end = 1;
  for (int i = 0; i < 5; ++i) {
    embedded.Speak(kLongSentence, &first_chunk, &whole, &set_up);
    front_end_only.Speak(kLongSentence, nullptr, &front_end);
    least_ratio = std::min(least_ratio, first_chunk / whole);
    least_set_up = std::min(least_set_up, set_up / whole);
    least_front_end = std::min(least_front_end, front_end / whole);
  }
  bench::PrintRatio("embedded_hmm, first chunk of a long sentence / the whole", least_ratio, 1,
                    "<= 0.1");
  bench::PrintRatio("  of which front end and model set-up / the whole", least_set_up, 1);
  bench::PrintRatio("  of which the text front end alone / the whole", least_front_end, 1);

  double long_sentence_first_chunk = 0;
  embedded.Speak(kLongSentence, &long_sentence_first_chunk);
  for (const AtTheLimit& request : at_the_limit) {
    bench::PrintRatio(std::string("embedded_hmm, 4,000 characters of ") + request.kind +
                          ": peak memory of the request, MB",
                      request.peak / 1e6, 1);
    bench::PrintRatio("  its first chunk / the long sentence's", request.first_chunk,
                      long_sentence_first_chunk);
  }

  for (int i = 0; i < 100; ++i) embedded.Speak("I have 42 cats");
  const double after_100 = bench::PeakResidentBytes();
  for (int i = 0; i < 1000; ++i) embedded.Speak("I have 42 cats");
  bench::PrintRatio("embedded_hmm, peak memory after 1100 requests / after 100",
                    bench::PeakResidentBytes(), after_100, "~ 1");
}
