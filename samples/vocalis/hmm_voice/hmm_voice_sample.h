// A small HMM voice, made by code, that the tests and the example share: 16 kHz, 80-sample
// frames, five states per model, one model per phone of the sample English front end and "sil".
// Its spectra are mel-cepstra of resonators at textbook formant frequencies, their range of
// levels halved so that the vocoder's filter follows them, and each phone at a set loudness
// (vowels at an RMS of 4000, silence a faint floor), so that what it says sounds like speech. The
// file is written here field by field, so that it also checks the voice reader.
#pragma once

#include <string>

#include "vocalis/schemas/pipeline/pipeline.pb.h"

namespace samples {

constexpr int kHmmVoiceStates = 5;
constexpr int kHmmVoiceCepstralOrder = 24;

// The bytes of the voice file, a flexible voice. Without mixed excitation it is of voice type 0;
// with it, of type 5, with band aperiodicities (in dB) that are low in voiced phones.
std::string HmmVoiceFile(bool mixed_excitation = false);

// The voice's configuration for the synthesis stage: the front end's phones, HMM labels of the
// phone context, the synthesis method ("hmm" or "embedded_hmm") and, unless empty, the
// excitation ("excitation_type").
std::string HmmVoiceParams(const std::string& synthesis_method, const std::string& excitation = "");

// Writes the front end, the voice ("voice.hmm") and its configuration ("voice.params") into
// `folder`, which must exist. With an excitation the voice carries band aperiodicities.
void WriteHmmVoice(const std::string& folder, const std::string& synthesis_method = "embedded_hmm",
                   const std::string& excitation = "");

// The front end's pipeline whose pronunciations go to the HMM synthesis stage, which gives the
// events. Paths are relative to `subfolder` of the data directory.
sarno::PipelineDef HmmVoicePipeline(const std::string& subfolder = "");

}  // namespace samples
