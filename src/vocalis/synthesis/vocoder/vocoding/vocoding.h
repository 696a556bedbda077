// The vocoding core: turns the acoustic frames of an utterance's parametric output into samples
// with the harmonic vocoder that the voice's frame layout selects, applying each word's prosody
// factors and the morphing targets of the sentence and its words. It synthesizes one frame at a
// time, for chunked output, or a whole utterance.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vocalis/schemas/markup/speech_morphing_target.pb.h"
#include "vocalis/schemas/markup/voice_mod.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/synthesis/vocoder/lumeth/lumeth.h"
#include "vocalis/synthesis/vocoder/vocoding/vocoding_data.h"

namespace speech::tts {

using VocoderParam = ParametricSynthesisOutput::AcousticFrame::VocoderParam;

class Vocoding {
 public:
  // Prepares a fresh vocoder for one utterance. An output rate of 0 keeps the voice's; a higher
  // one is refused, as is a frame layout that no vocoder serves.
  bool Init(const VocodingData* data, float output_sample_rate);

  // Synthesizes acoustic frame `frame_index`: the samples that became ready, possibly none. A
  // negative `spec_index` takes the frame's specification from its links.
  bool RunOneFrame(const Utterance& utt, const VocoderParam& input, int frame_index, int spec_index,
                   std::vector<float>* waveform);

  // Synthesizes every frame into the utterance's audio, and records the pitch marks.
  bool Run(Utterance* utt);

  int32_t frame_period() const { return vocoding_data_->frame_period(); }
  // -1 without a vocoder.
  int32_t output_sample_rate() const;

  // The vocoder that the frame layout selected, or null.
  const fenra::Lumeth* lumeth() const { return ActiveLumeth(); }

 private:
  fenra::Lumeth* ActiveLumeth() const;
  const char* ActiveLumethName() const;
  bool InitLumeth(std::unique_ptr<fenra::Lumeth>* lumeth, float output_sample_rate,
                  bool (*creator)(const fenra::LumethPrerequisiteData&, int, float, float,
                                  fenra::Lumeth*));
  bool FindVoicemodInUtterance(const Utterance& utt, int frame_index, int spec_index);
  bool ExtractProsodyFactorsFromUtterance(float* duration_scale_factor, float* f0_scale_factor);
  bool VocoderParamToSpeechFrame(const VocoderParam& input, int frame_index,
                                 fenra::SpeechFrame* frame);
  bool SetMorphing(const Utterance& utt, fenra::Lumeth* lumeth);
  static bool SetMorphing(const SpeechMorphingTargets& targets, fenra::Lumeth* lumeth);
  static bool PushFrameAndPullAudio(const fenra::SpeechFrame& frame, float f0_scale_factor,
                                    float duration_scale_factor, fenra::Lumeth* lumeth,
                                    std::vector<float>* waveform);
  bool SetPitchmarksAndVoicings(Utterance* utt) const;

  std::unique_ptr<fenra::Lumeth> mcep_bandap_lumeth_;
  std::unique_ptr<fenra::Lumeth> mlsp_bandap_lumeth_;
  std::unique_ptr<fenra::Lumeth> mcep_ap_lumeth_;
  const VocodingData* vocoding_data_ = nullptr;
  const VoiceMod* voicemod_ = nullptr;
  const VoiceMod* last_voicemod_ = nullptr;
  std::vector<float> piece_;
};

}  // namespace speech::tts
