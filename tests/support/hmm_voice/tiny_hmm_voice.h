// HMM voices with a known truth, built in code for the synthesizer's tests: every phone is one
// model whose states all hold the same densities, so that each frame's parameters are known.
//
//   TinyVoiceSpec spec;
//   spec.phones = {{"a", 120, {1.0f, 0.4f, ...}, 4}, {"sil", 0, {...}, 3}};
//   std::unique_ptr<HmmVoice> voice = MakeTinyVoice(spec);
//
// Utterances name the phones; LabelPhones gives every specification item the label "^l-c+r=" that
// the voice's trees read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace test_support {

struct TinyPhone {
  std::string name;
  float f0 = 0;                     // Hz; 0 for an unvoiced phone.
  std::vector<float> cepstrum;      // The static mel-cepstrum, c0 first.
  float state_frames = 4;           // The duration mean of every state.
  float duration_variance = 1;      // Of every state's duration.
  std::vector<float> aperiodicity;  // Per band; voice types with mixed excitation only.
};

struct TinyVoiceSpec {
  int voice_type = 0;  // 0: no mixed excitation; 5 to 10: band aperiodicities (8: log F0 in
                       // every frame).
  int states = 3;
  speech::fenra::hmm::VoiceSignal signal{16000, 80, 0.42f, 0};
  std::vector<TinyPhone> phones;
  bool with_gv = false;
  uint32_t checksum = 0;
};

// The voice, saved and loaded again so that it is as a voice file gives it; null on failure.
std::unique_ptr<speech::fenra::hmm::HmmVoice> MakeTinyVoice(const TinyVoiceSpec& spec);

// The same voice in another storage form.
std::unique_ptr<speech::fenra::hmm::HmmVoice> ConvertTinyVoice(
    const speech::fenra::hmm::HmmVoice& flexible, speech::fenra::hmm::DensityStorage storage);

// Gives each specification item the "hmm_label" of its phone and neighbours.
void LabelPhones(speech::fenra::LinguisticUtterance* utterance);

// An utterance of one word per phone, in one phrase, labelled.
std::unique_ptr<speech::fenra::LinguisticUtterance> PhoneUtterance(
    const std::vector<std::string>& phones);

}  // namespace test_support
