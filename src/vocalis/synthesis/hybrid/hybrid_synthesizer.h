// The synthesizer that a voice's configuration steers, registered as "unit_selection": its
// "synthesis_method" chooses HMM synthesis ("hmm", or "embedded_hmm" block by block) or the
// selection of recorded units, and its "prosody_method" may let one borrow the other's prosody.
//
// This build speaks through HMM voices; a unit-selection voice cannot be given to it, so the
// unit-selection method fails with "Not a unit selection voice!".
#pragma once

#include <memory>
#include <string>

#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"

namespace speech::fenra {

class HybridSynthesizer : public Synthesizer {
 public:
  ~HybridSynthesizer() override;

  // Prepares the utterance, then runs the configured method with "n_best" paths.
  bool Process(SynthesisRequest* request) override;
  // The configured method with its prosody step. For "hmm" this generates the whole waveform.
  bool RunSynthesis(SynthesisRequest* request, int n_best, int option_a = 0,
                    int option_b = 0) override;
  // For "hmm": the waveform that RunSynthesis made, or a new one.
  bool GenerateWaveform(SynthesisRequest* request) override;
  // For "hmm" and "embedded_hmm": the HMM voice's state; null, after an ERROR line, otherwise.
  std::unique_ptr<SynthesisState> NewSynthesisState(SynthesisRequest* request) override;
  int SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                         SynthesisState* state) override;
  // -1 without a voice for the method, after an ERROR line unless the method is "hmm".
  int SampleRate() const override;
  // Reads every voice of the file, each after its header; here HMM voices (types 2 and 3).
  bool LoadVoice(tts::FileResource& file) override;

  // A voice that the synthesizer does not own must outlive it.
  void SetHmmVoice(const hmm::HmmVoice* voice, bool owned);
  const hmm::HmmVoice* hmm_voice() const { return hmm_voice_; }

 private:
  std::string Method() const;
  bool HmmSynthesis(SynthesisRequest* request);

  const hmm::HmmVoice* hmm_voice_ = nullptr;
  std::unique_ptr<const hmm::HmmVoice> owned_hmm_voice_;
};

}  // namespace speech::fenra
