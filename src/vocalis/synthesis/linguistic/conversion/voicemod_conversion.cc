#include "vocalis/synthesis/linguistic/conversion/voicemod_conversion.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/markup_values.h"
#include "vocalis/synthesis/common/string_utils.h"

#undef LOG_SOURCE
#define LOG_SOURCE "convert_voicemod"

namespace speech::tts {

std::ostream& operator<<(std::ostream& stream, const AdvancedVoiceMod& advanced) {
  return stream << ProtoToTextString(advanced);
}

}  // namespace speech::tts

namespace speech::fenra {
namespace {

using tts::AdvancedVoiceMod;

const char* FactorName(tts::VoiceModFactorType factor) {
  switch (factor) {
    case tts::F0:
      return "f0";
    case tts::DURATION:
      return "dur";
    case tts::POWER:
      return "power";
    case tts::JITTER:
      return "jitter";
    case tts::SHIMMER:
      return "shimmer";
    case tts::DIPLOPHONIA:
      return "secpulse";
  }
  return "";
}

// The map of the unit that the modification addresses; null after an error line.
TreeMap* UnitMap(const AdvancedVoiceMod& advanced, TreeMap* voicemod) {
  switch (advanced.item()) {
    case tts::PHONEME:
    case tts::SYLLABLE:
      if (advanced.item_index() < 0) {
        LOG(ERROR) << "condition failed: advanced.item_index() (" << advanced.item_index()
                   << ") >= 0 (0). message: " << advanced;
        return nullptr;
      }
      return voicemod->GetOrCreateSubMap(advanced.item() == tts::PHONEME ? "phoneme" : "syllable")
          ->GetOrCreateSubMap(IntToString(advanced.item_index()));
    case tts::WORD:
      return voicemod->GetOrCreateSubMap("word");
    case tts::PHRASE:
      return voicemod->GetOrCreateSubMap("phrase");
  }
  return voicemod->GetOrCreateSubMap("word");
}

// Time and value of each sample, in turn.
template <typename Samples>
std::vector<float> Flattened(const Samples& samples) {
  std::vector<float> values;
  for (const tts::TimeValueFunctionSamples& sample : samples) {
    values.push_back(sample.time());
    values.push_back(sample.value());
  }
  return values;
}

bool RequireF0(const AdvancedVoiceMod& advanced) {
  if (advanced.factor() == tts::F0) return true;
  LOG(ERROR) << "condition failed: advanced.factor() (" << advanced.factor()
             << ") == tts::F0 (0). message: " << advanced;
  return false;
}

bool StoreTransform(const AdvancedVoiceMod& advanced, TreeMap* target) {
  const std::string factor = FactorName(advanced.factor());
  const bool by_phoneme = [&] {
    if (advanced.transform() == tts::PIECEWISE_LINEAR) {
      return advanced.piecewise_params().time_addressing() == tts::PHONEME_INDEX;
    }
    return advanced.copycat_params().time_addressing() == tts::PHONEME_INDEX;
  }();
  switch (advanced.transform()) {
    case tts::OPERATOR:
    case tts::RANDOM_OPERATOR:
      if (advanced.operator_params_size() <= 0) {
        LOG(ERROR) << "condition failed: advanced.operator_params_size() ("
                   << advanced.operator_params_size() << ") > 0 (0). message: " << advanced;
        return false;
      }
      SetFloatList(target, advanced.transform() == tts::OPERATOR ? factor : "random_" + factor,
                   Flattened(advanced.operator_params()));
      return true;
    case tts::MEAN:
      if (!advanced.has_mean_params()) {
        LOG(ERROR) << "Error: (!(advanced.has_mean_params())). message: " << advanced;
        return false;
      }
      if (advanced.factor() != tts::F0 && advanced.factor() != tts::DURATION) {
        LOG(ERROR) << "Error: !(advanced.factor() == tts::F0 || advanced.factor() == "
                      "tts::DURATION)";
        return false;
      }
      SetFloatList(target, "model_" + factor + "_mean",
                   {advanced.mean_params().mean(),
                    advanced.factor() == tts::F0 ? advanced.mean_params().deviation() : 0.0f});
      return true;
    case tts::PIECEWISE_LINEAR: {
      if (!RequireF0(advanced)) return false;
      if (!advanced.has_piecewise_params()) {
        LOG(ERROR) << "Error: (!(advanced.has_piecewise_params())). message: " << advanced;
        return false;
      }
      std::vector<float> values = Flattened(advanced.piecewise_params().sample());
      values.push_back(advanced.piecewise_params().deviation());
      SetFloatList(
          target,
          "model_" + factor + "_piecewiselinear" + (by_phoneme ? "WithPhonemeAddressing" : ""),
          std::move(values));
      return true;
    }
    case tts::COPYCAT:
      if (!RequireF0(advanced)) return false;
      if (!advanced.has_copycat_params()) {
        LOG(ERROR) << "Error: (!(advanced.has_copycat_params())). message: " << advanced;
        return false;
      }
      SetFloatList(target,
                   "model_" + factor + "_CopyCat" + (by_phoneme ? "WithPhonemeAddressing" : ""),
                   Flattened(advanced.copycat_params().sample()));
      return true;
  }
  return true;
}

}  // namespace

void SetFloatList(TreeMap* map, const std::string& key, std::vector<float> values) {
  map->SetVal(key, Val(std::move(values)));
}

bool ConvertVoicemodAdvanced(const AdvancedVoiceMod& advanced, bool allow_advanced_voicemod,
                             TreeMap* voicemod) {
  if (!allow_advanced_voicemod) return true;
  TreeMap* target = UnitMap(advanced, voicemod);
  if (target == nullptr) return false;
  const std::string span = "span_" + UIntToString(advanced.span_id());
  if (advanced.interval() == tts::SPAN_START) {
    target = target->GetOrCreateSubMap(span);
  } else if (advanced.interval() == tts::SPAN_END) {
    SetFloatList(target->GetOrCreateSubMap(span), "end", {0.0f});
    return true;
  }
  if (!advanced.has_factor()) {
    LOG(ERROR) << "Error: (!(advanced.has_factor())). message: " << advanced;
    return false;
  }
  return StoreTransform(advanced, target);
}

void InheritVoicemod(LinguisticItem* item) {
  LinguisticItem* parent = item->parent();
  const Val* voicemod = item->Find("voicemod");
  if (parent == nullptr || voicemod == nullptr || parent->Has("voicemod")) return;
  parent->features().SetVal("voicemod", *voicemod);
}

bool ConvertVoicemodAtWordLevel(const Word& message_word, int word_index,
                                bool allow_advanced_voicemod, LinguisticItem* word) {
  if (!message_word.has_voice_mod()) return true;
  const tts::VoiceMod& voice_mod = message_word.voice_mod();
  // Grammars write voice modifications too, so the synthesis takes none on trust: a scale that is
  // zero, negative or not finite would ask the voices for durations and pitches that no frame
  // count or pitch period can hold.
  if (const std::string problem = tts::VoiceModProblem(voice_mod); !problem.empty()) {
    LOG(ERROR) << "Invalid voice modification of word " << word_index << ": " << problem;
    return false;
  }
  TreeMap voicemod;
  if (voice_mod.has_f0_scale()) {
    SetFloatList(voicemod.GetOrCreateSubMap("word"), "f0", {voice_mod.f0_scale()});
  }
  if (voice_mod.has_dur_scale()) {
    SetFloatList(voicemod.GetOrCreateSubMap("word"), "dur", {voice_mod.dur_scale()});
  }
  for (const AdvancedVoiceMod& advanced : voice_mod.advanced()) {
    if (advanced.word_index() != word_index) continue;
    if (!ConvertVoicemodAdvanced(advanced, allow_advanced_voicemod, &voicemod)) {
      LOG(ERROR) << "Error: !(ConvertVoicemodAdvanced( voicemod.advanced(n), "
                    "allow_advanced_voicemod, &voicemod_treemap))";
      return false;
    }
  }
  if (voicemod.empty()) return true;
  word->features().GetOrCreateSubMap("voicemod")->Merge(voicemod);
  InheritVoicemod(word);
  return true;
}

}  // namespace speech::fenra
