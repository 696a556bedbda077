// The numbers that markup carries into synthesis: factors on pitch and durations, pitch targets,
// the speaking rate and pauses. Markup comes from applications and from grammars, so each is
// checked where it enters, before any stage computes with it.
#pragma once

#include <string>

#include "vocalis/schemas/markup/tts_markup.pb.h"
#include "vocalis/schemas/markup/voice_mod.pb.h"

namespace speech::tts {

// Empty when the voice modification is usable; else what is wrong with it, such as
// "f0_scale nan is not a positive finite number". Factors and the rate must be positive and
// finite, the points of a pitch contour finite.
std::string VoiceModProblem(const VoiceMod& voice_mod);

// The first problem of any voice modification or pause (which must be finite and not negative)
// of the sentence; empty when there is none.
std::string SentenceProblem(const Sentence& sentence);

}  // namespace speech::tts
