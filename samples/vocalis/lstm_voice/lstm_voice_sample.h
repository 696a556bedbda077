// A small LSTM voice over the sample English front end, made by code for the tests and the
// example. Its duration network says about 80 ms for every phoneme, and its acoustic network a
// voiced vowel-like frame of 120 Hz, each moved a little by the networks' state; the acoustic
// network predicts two frames a step, or as many as the voice is written with.
#pragma once

#include <string>

#include "vocalis/schemas/pipeline/pipeline.pb.h"

namespace samples {

// The frames of the voice: 5 ms, six mel-cepstral amplitudes, five aperiodicities, log F0 and
// voicing.
constexpr int kLstmVoiceFrameSize = 13;
constexpr int kLstmVoiceFramesPerStep = 2;
constexpr int kLstmVoiceSamplesPerFrame = 80;

// Writes the front end and the voice's files into `folder`, which must exist.
void WriteLstmVoice(const std::string& folder, int frames_per_step = kLstmVoiceFramesPerStep);

// The front end's pipeline with the stream "lstm" between pronunciation and the events.
sarno::PipelineDef LstmVoicePipeline();

}  // namespace samples
