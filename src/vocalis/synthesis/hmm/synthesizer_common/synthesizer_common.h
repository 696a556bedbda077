// What the two HMM synthesizers share: one HMM voice, read from its file, and the Synthesizer
// operations that the synthesis stages call. The full and the embedded synthesizer differ only in
// the three voice-level operations, which each implements over its own synthesis state.
//
// A synthesizer keeps nothing of a request: the waveform and the pitch track go into the request,
// and buffered synthesis keeps its progress in the state that the caller owns.
#pragma once

#include <memory>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"

namespace speech::fenra::hmm {

class SynthesizerCommon : public Synthesizer {
 public:
  // Prepares the utterance, then searches (which here only makes the output holders).
  bool Process(SynthesisRequest* request) override;

  // The request's transform is dropped, with a warning, when it does not fit the voice. Without a
  // voice they fail after an ERROR line.
  bool GenerateWaveform(SynthesisRequest* request) override;
  std::unique_ptr<SynthesisState> NewSynthesisState(SynthesisRequest* request) override;
  int SynthesizeBuffered(SynthesisRequest* request, int16_t* samples, int capacity,
                         SynthesisState* state) override;

  // There are no units to choose: gives the request a new empty waveform and pitch track.
  bool RunSynthesis(SynthesisRequest* request, int n_best,
                    const LinguisticUtterance* copycat_source = nullptr,
                    const Track* copycat_f0 = nullptr) override;

  // -1 without a voice.
  int SampleRate() const override;

  // Reads the voice header and the voice. False, after an ERROR line: when the header names no
  // voice, or no HMM voice in a known storage form (the current voice stays), or when the voice
  // does not load (no voice remains).
  bool LoadVoice(tts::FileResource& file) override;

  // Whether a transform fits this voice: a frequency warp always does; a linear transform must
  // have been made for this voice's checksum, be of constrained MLLR and hold inverted blocks.
  bool ValidateTransform(const SpeechMorphingTransform& transform) const;

  const HmmVoice* voice() const { return voice_.get(); }
  // The params set on the synthesizer, or an empty map when none were.
  const TreeMap& voice_params() const;

 protected:
  // The voice factory of LoadVoice: an empty voice of the file's storage form, the file standing
  // after its header line (ReadHmmVoiceTag or its embedded counterpart). Null, after an ERROR line,
  // when the file names no HMM voice or storage form.
  virtual std::unique_ptr<HmmVoice> CreateVoice(tts::FileResource& file) = 0;

  // The voice-level operations, with the validated transform or null; called only with a voice.
  virtual bool GenerateAudio(const SpeechMorphingTransform* transform,
                             SynthesisRequest* request) = 0;
  virtual std::unique_ptr<SynthesisState> CreateSynthesisState(
      const SpeechMorphingTransform* transform, SynthesisRequest* request) = 0;
  virtual int SynthesizeChunk(SynthesisRequest* request, int16_t* samples, int capacity,
                              SynthesisState* state) = 0;

 private:
  const SpeechMorphingTransform* UsableTransform(const SynthesisRequest* request) const;
  // False, after an ERROR line, without a voice.
  bool HasVoice() const;

  std::unique_ptr<HmmVoice> voice_;
};

}  // namespace speech::fenra::hmm
