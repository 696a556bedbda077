#include "vocalis/engine/utterance/markup_values.h"

#include <cmath>

#include "base/strings.h"

namespace speech::tts {
namespace {

std::string NotPositive(const char* name, float value) {
  return std::isfinite(value) && value > 0
             ? std::string()
             : base::FormatToString("%s %g is not a positive finite number", name, value);
}

std::string NotFinite(const char* name, float value) {
  return std::isfinite(value) ? std::string()
                              : base::FormatToString("%s %g is not a finite number", name, value);
}

}  // namespace

std::string VoiceModProblem(const VoiceMod& voice_mod) {
  std::string problem;
  if (voice_mod.has_f0_scale()) problem = NotPositive("f0_scale", voice_mod.f0_scale());
  if (problem.empty() && voice_mod.has_dur_scale()) {
    problem = NotPositive("dur_scale", voice_mod.dur_scale());
  }
  if (problem.empty() && voice_mod.has_words_per_minute() && voice_mod.words_per_minute() <= 0) {
    problem =
        base::FormatToString("words_per_minute %d is not positive", voice_mod.words_per_minute());
  }
  for (const VoiceModPair& point : voice_mod.f0_target()) {
    if (!problem.empty()) break;
    problem = NotFinite("f0_target t", point.t());
    if (problem.empty()) problem = NotFinite("f0_target v", point.v());
    if (problem.empty()) problem = NotPositive("f0_target deviation", point.deviation());
  }
  return problem;
}

std::string SentenceProblem(const Sentence& sentence) {
  for (const Say& say : sentence.say()) {
    if (say.has_voicemod()) {
      if (std::string problem = VoiceModProblem(say.voicemod()); !problem.empty()) return problem;
    }
    if (say.has_pause() && !(std::isfinite(say.pause()) && say.pause() >= 0)) {
      return base::FormatToString("pause %g is not a finite length", say.pause());
    }
  }
  return {};
}

}  // namespace speech::tts
