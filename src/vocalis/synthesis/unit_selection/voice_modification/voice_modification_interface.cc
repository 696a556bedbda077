#include "vocalis/synthesis/unit_selection/voice_modification/voice_modification_interface.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/unit_selection/dsp/diagnostic_tools.h"
#include "vocalis/synthesis/unit_selection/voice_modification/factor_tracks.h"

namespace speech::fenra {
namespace {

TreeMap* MapOf(LinguisticItem* item, std::string_view key) {
  if (item == nullptr || item->Find(key) == nullptr) return nullptr;
  return item->features().GetOrCreateSubMap(key);
}

const TreeMap* EntryMap(const TreeMap& map, std::string_view key) {
  const Val* value = map.Find(key);
  return value == nullptr ? nullptr : value->AsMap();
}

TreeMap* SubMap(TreeMap* map, std::string_view key) {
  return map == nullptr ? nullptr : map->GetOrCreateSubMap(key);
}

bool AnyItemHasVoicemod(const LinguisticUtterance& utt) {
  for (const LinguisticStream* stream :
       {&utt.phrases(), &utt.words(), &utt.syllables(), &utt.phonemes()}) {
    for (const LinguisticItem* item = stream->head(); item != nullptr; item = item->next()) {
      if (item->Has("voicemod")) return true;
    }
  }
  return false;
}

// Calls `visit` on each phoneme of a word, from its first syllable's first to its last syllable's
// last.
template <typename Visit>
void ForEachPhonemeOfWord(const LinguisticItem& word, Visit&& visit) {
  const LinguisticItem* first_syllable = word.first_daughter();
  const LinguisticItem* last_syllable = word.last_daughter();
  if (first_syllable == nullptr || last_syllable == nullptr) return;
  LinguisticItem* first = first_syllable->first_daughter();
  const LinguisticItem* last = last_syllable->last_daughter();
  for (LinguisticItem* phoneme = first; phoneme != nullptr; phoneme = phoneme->next()) {
    visit(phoneme);
    if (phoneme == last) return;
  }
}

// Merges the entries "0", "1", ... of `entries` into `key` of the items that `for_each` visits.
template <typename ForEach>
void DistributeByIndex(const TreeMap& entries, std::string_view key, ForEach&& for_each) {
  int index = 0;
  for_each([&](LinguisticItem* item) {
    const TreeMap* entry = EntryMap(entries, std::to_string(index++));
    if (entry == nullptr) return;
    if (TreeMap* target = item->features().GetOrCreateSubMap(key)) target->Merge(*entry);
  });
}

// The levels of an alternative's random variation: level 1 from the start to 99 % of the item.
void SetRandomLevels(LinguisticItem* item) {
  const std::vector<float> levels = {0.0f, 1.0f, 0.99f, 1.0f};
  TreeMap* voicemod = item->features().GetOrCreateSubMap("voicemod");
  if (voicemod == nullptr) return;
  for (const char* name : {"random_f0", "random_dur", "random_power"}) {
    voicemod->SetVal(name, Val(levels));
  }
}

void MarkMuteLeftUnit(LinguisticUtterance* utt) {
  for (LinguisticItem* phoneme = utt->phonemes().head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    const TreeMap* voicemod = EntryMap(phoneme->features(), "voicemod");
    if (voicemod == nullptr || voicemod->Find("mute_left_unit") == nullptr) continue;
    LinguisticItem* unit = phoneme->last_daughter();
    if (unit == nullptr) continue;
    if (TreeMap* command = unit->features().GetOrCreateSubMap("voicemod_command")) {
      command->SetVal("mute", Val(TreeMap()));
    }
  }
}

void SetPauseSide(LinguisticItem* unit, const char* side, float seconds) {
  TreeMap* pause = SubMap(unit->features().GetOrCreateSubMap("voicemod_command"), "pause_duration");
  if (pause != nullptr) pause->SetFloat(side, seconds);
}

// The first unit after the phoneme's own.
LinguisticItem* UnitAfter(const LinguisticItem& phoneme) {
  if (phoneme.last_daughter() != nullptr) return phoneme.last_daughter()->next();
  for (const LinguisticItem* later = phoneme.next(); later != nullptr; later = later->next()) {
    if (later->first_daughter() != nullptr) return later->first_daughter();
  }
  return nullptr;
}

// A pause of x seconds on a silence: x / 2 of silence after the join of its first unit, and x / 2
// before the join of the unit after its last. At either end of the utterance the one unit there
// takes all of it.
void DistributePauses(LinguisticUtterance* utt) {
  for (LinguisticItem* phoneme = utt->phonemes().head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    const TreeMap* command = EntryMap(phoneme->features(), "voicemod_command");
    const Val* pause = command == nullptr ? nullptr : command->Find("pause");
    if (pause == nullptr) continue;
    if (phoneme->name() != "sil") {
      LOG(ERROR) << "condition failed: (*phoneme)[\"name\"].S() (" << phoneme->name()
                 << ") == \"sil\" (sil).";
      return;
    }
    const float seconds = pause->AsFloat();
    LinguisticItem* first = phoneme->first_daughter();
    LinguisticItem* after = UnitAfter(*phoneme);
    if (first != nullptr && after != nullptr) {
      SetPauseSide(first, "right", seconds / 2);
      SetPauseSide(after, "left", seconds / 2);
    } else if (first != nullptr) {
      SetPauseSide(first, "right", seconds);
    } else if (after != nullptr) {
      SetPauseSide(after, "left", seconds);
    }
  }
}

}  // namespace

bool VoiceModificationInterface::ApplyVoiceModification(const AudioCollection* audio,
                                                        const std::string& path,
                                                        const TreeMap& params,
                                                        LinguisticUtterance* utt) {
  if (utt->syllables().empty()) return false;
  REQUIRE_AS(utt->Validate(), "utt->Validate()");
  REQUIRE_AS(Validate(*utt), "Validate(*utt)");
  DistributeWordInstructions("voicemod", utt);
  DistributeWordInstructions("voicemod_command", utt);

  path_ = path;
  audio_ = audio;
  voicemod_params_ = GetVoicemodParams(params, "voicemod", &utt->features());
  REQUIRE_AS(voicemod_params_ != nullptr, "voicemod_params_ != __null");
  const Val* diagnostics = voicemod_params_->Find("output_diagnostics");
  output_diagnostics_ = diagnostics != nullptr && diagnostics->AsBool();
  if (output_diagnostics_) DumpUtterance(*utt);

  TranslateAlternatives(utt);
  if (!AnyItemHasVoicemod(*utt) && !output_diagnostics_) return false;

  REQUIRE_AS(IntroduceDurationsToSpecification(&utt->specifications()),
             "IntroduceDurationsToSpecification(&(utt->Specification()))");
  REQUIRE_AS(IntroduceDurationsToUtterance(utt), "IntroduceDurationsToUtterance(utt)");
  REQUIRE_AS(source_prosody_.EstimateSourceProsody(utt->specifications(), path_),
             "EstimateSourceProsody(utt->Specification())");
  if (output_diagnostics_) {
    REQUIRE_AS(SaveLinguisticUtteranceToTranscriptionLabelFiles(*utt, "utterance"),
               "SaveLinguisticUtteranceToTranscriptionLabelFiles( *utt, \"utterance\")");
  }
  REQUIRE_AS(CompileVoiceModificationFactorsToSpecification(*voicemod_params_, output_diagnostics_,
                                                            &source_prosody_, &random_, utt),
             "CompileVoiceModificationFactorsToSpecification(utt)");
  return true;
}

bool VoiceModificationInterface::Validate(const LinguisticUtterance& utt) {
  REQUIRE_COMPARISON(utt.phrases().Length(), "utt.Phrase().size()", >, 0, "0");
  REQUIRE_COMPARISON(utt.words().Length(), "utt.Word().size()", >, 0, "0");
  REQUIRE_COMPARISON(utt.syllables().Length(), "utt.Syllable().size()", >, 0, "0");
  REQUIRE_COMPARISON(utt.phonemes().Length(), "utt.Phoneme().size()", >, 0, "0");
  REQUIRE_COMPARISON(utt.specifications().Length(), "utt.Specification().size()", >, 0, "0");
  return true;
}

TreeMap* VoiceModificationInterface::GetVoicemodParams(const TreeMap& params, std::string_view key,
                                                       TreeMap* utterance_features) {
  const Val* configured = params.Find(key);
  if (configured != nullptr && configured->AsMap() != nullptr) {
    TreeMap* own = utterance_features->GetOrCreateSubMap(key);
    if (own == nullptr) return nullptr;
    TreeMap merged = *configured->AsMap();
    merged.Merge(*own);  // The utterance's own values win.
    own->Merge(merged);
    return own;
  }
  const Val* own = utterance_features->Find(key);
  if (own != nullptr && own->AsMap() != nullptr) return utterance_features->GetOrCreateSubMap(key);
  LOG(WARNING) << "parameter expected but not found:: " << key;
  return nullptr;
}

void VoiceModificationInterface::DistributeWordInstructions(std::string_view key,
                                                            LinguisticUtterance* utt) {
  for (LinguisticItem* word = utt->words().head(); word != nullptr; word = word->next()) {
    TreeMap* instructions = MapOf(word, key);
    if (instructions == nullptr) continue;
    if (const TreeMap* phrase_part = EntryMap(*instructions, "phrase")) {
      LinguisticItem* token = word->parent();
      LinguisticItem* phrase = token == nullptr ? nullptr : token->parent();
      if (TreeMap* target =
              phrase == nullptr ? nullptr : phrase->features().GetOrCreateSubMap(key)) {
        target->Merge(*phrase_part);
      }
    }
    instructions->Erase("phrase");
    const TreeMap* word_part = EntryMap(*instructions, "word");
    const TreeMap own = word_part == nullptr ? TreeMap() : *word_part;
    instructions->Erase("word");
    instructions->Merge(own);
    if (const TreeMap* syllables = EntryMap(*instructions, "syllable")) {
      DistributeByIndex(*syllables, key, [word](auto visit) {
        ForEachDaughter(*word, [&](LinguisticItem* syllable) {
          visit(syllable);
          return true;
        });
      });
    }
    instructions->Erase("syllable");
    if (const TreeMap* phonemes = EntryMap(*instructions, "phoneme")) {
      DistributeByIndex(*phonemes, key, [word](auto visit) { ForEachPhonemeOfWord(*word, visit); });
    }
    instructions->Erase("phoneme");
    if (instructions->empty()) word->features().Erase(key);
  }
}

bool VoiceModificationInterface::TranslateAlternatives(LinguisticUtterance* utt) {
  // Sums of the seed are meant to wrap.
  uint32_t seed = 0;
  bool changed = false;
  uint32_t index = 0;
  for (LinguisticItem* word = utt->words().head(); word != nullptr; word = word->next(), ++index) {
    const TreeMap* alternative = EntryMap(word->features(), "alternative");
    if (alternative == nullptr) continue;
    seed += 23 * index;
    const Val* dsp = alternative->Find("dsp");
    if (dsp == nullptr || !dsp->AsBool()) continue;
    const Val* key_value = alternative->Find("key");
    const Val* span_value = alternative->Find("span");
    const int64_t key = key_value == nullptr ? 0 : key_value->AsInt();
    const int64_t span = span_value == nullptr ? 0 : span_value->AsInt();
    if (span < 0) {
      LOG(ERROR) << "condition failed: span (" << span << ") >= 0 (0). message: " << key;
      return false;
    }
    if (key <= 0) continue;
    seed += static_cast<uint32_t>(span + key + span * key + span * span + key * key);
    changed = true;
    int64_t words_left = std::max<int64_t>(span, 1);
    for (LinguisticItem* varied = word; varied != nullptr && words_left > 0;
         varied = varied->next(), --words_left) {
      SetRandomLevels(varied);
      ForEachDaughter(*varied, [&](LinguisticItem* syllable) {
        if (syllable->GetString("stress") == "1") {
          SetRandomLevels(syllable);
          seed += 100;
        }
        return true;
      });
      int64_t position = 0;
      ForEachPhonemeOfWord(*varied, [&](LinguisticItem* phoneme) {
        if (++position % (key + 1) != 0) return;
        SetRandomLevels(phoneme);
        seed += 10;
      });
    }
  }
  if (changed) {
    random_seed_ = static_cast<int32_t>(seed);
    random_.Seed(random_seed_);
  }
  MarkMuteLeftUnit(utt);
  DistributePauses(utt);
  return true;
}

bool VoiceModificationInterface::IntroduceDurationsToSpecification(
    LinguisticStream* specification) {
  const auto sample_rate = static_cast<float>(audio_->resource().SampleRate());
  float end_point = 0;
  for (LinguisticItem* item = specification->head(); item != nullptr; item = item->next()) {
    UnitAudio unit;
    unit.SetItem(item, SelectedUnitPath(*item, path_));
    REQUIRE_AS(audio_->ReadUnitAudioParam(&unit), "audio_->ReadUnitAudioParam(unit_audio)");
    const float left = unit.join_sample / sample_rate;
    float right = (unit.last_pitchmark - unit.join_sample) / sample_rate;
    if (item == specification->tail()) {
      right += (unit.last_sample_index - unit.last_pitchmark + 1) / sample_rate;
    }
    REQUIRE_COMPARISON(left, "val_duration_left", >, 0.0f, "0.0f");
    REQUIRE_COMPARISON(right, "val_duration_right", >, 0.0f, "0.0f");
    end_point += left + right;
    item->features().SetFloat("val_duration_left", left);
    item->features().SetFloat("val_duration_right", right);
    item->features().SetFloat("end_point", end_point);
  }
  return true;
}

namespace {

// The durations of the phonemes' syllable, word and phrase, written when the walk leaves them.
class DurationSums {
 public:
  void Add(LinguisticItem* phoneme, float duration) {
    LinguisticItem* syllable = phoneme->parent();
    LinguisticItem* word = syllable == nullptr ? nullptr : syllable->parent();
    LinguisticItem* token = word == nullptr ? nullptr : word->parent();
    LinguisticItem* phrase = token == nullptr ? nullptr : token->parent();
    levels_[0].Add(syllable, duration);
    levels_[1].Add(word, duration);
    levels_[2].Add(phrase, duration);
  }
  void Flush() {
    for (Level& level : levels_) level.Write();
  }

 private:
  struct Level {
    void Add(LinguisticItem* owner, float duration) {
      if (owner != item) {
        Write();
        item = owner;
        sum = 0;
      }
      sum += duration;
    }
    void Write() {
      if (item != nullptr) item->features().SetFloat("duration", sum);
    }
    LinguisticItem* item = nullptr;
    float sum = 0;
  };
  Level levels_[3];
};

}  // namespace

bool VoiceModificationInterface::IntroduceDurationsToUtterance(LinguisticUtterance* utt) {
  LinguisticStream& units = utt->specifications();
  REQUIRE_AS(units.head()->Has("val_duration_left"),
             "utt->Specification().head()->contains(\"val_duration_left\")");
  const float first_left = units.head()->GetFloat("val_duration_left");
  for (LinguisticStream* stream :
       {&utt->phrases(), &utt->words(), &utt->syllables(), &utt->phonemes()}) {
    stream->head()->features().SetFloat("duration", first_left);
  }

  // A phoneme lasts from its unit's join to the next unit's join.
  DurationSums sums;
  for (LinguisticItem* unit = units.head(); unit != nullptr && unit->next() != nullptr;
       unit = unit->next()) {
    REQUIRE_AS(unit->Has("val_duration_right"), "spec->contains(\"val_duration_right\")");
    REQUIRE_AS(unit->Has("val_duration_left"), "spec->contains(\"val_duration_left\")");
    const float right = unit->GetFloat("val_duration_right");
    const float duration = right + unit->next()->GetFloat("val_duration_left");
    LinguisticItem* phoneme = unit->parent();
    // A unit outside the phoneme stream gives no phoneme its length.
    if (phoneme == nullptr) continue;
    phoneme->features().SetFloat("duration", duration);
    phoneme->features().SetFloat("duration_midpoint", right);
    sums.Add(phoneme, duration);
  }
  sums.Flush();

  REQUIRE_AS(units.tail()->Has("val_duration_right"),
             "utt->Specification().tail()->contains(\"val_duration_right\")");
  const float last_right = units.tail()->GetFloat("val_duration_right");
  for (LinguisticStream* stream :
       {&utt->phrases(), &utt->words(), &utt->syllables(), &utt->phonemes()}) {
    stream->tail()->features().SetFloat("duration", last_right);
  }

  REQUIRE_AS(ValidateDurationsInStream(utt->phrases()), "ValidateDurationsInStream(utt->Phrase())");
  REQUIRE_AS(ValidateDurationsInStream(utt->words()), "ValidateDurationsInStream(utt->Word())");
  REQUIRE_AS(ValidateDurationsInStream(utt->syllables()),
             "ValidateDurationsInStream(utt->Syllable())");
  REQUIRE_AS(ValidateDurationsInStream(utt->phonemes()),
             "ValidateDurationsInStream(utt->Phoneme())");
  return true;
}

bool VoiceModificationInterface::ValidateDurationsInStream(const LinguisticStream& stream) {
  int index = 0;
  for (const LinguisticItem* item = stream.head(); item != nullptr; item = item->next(), ++index) {
    if (item->Has("duration")) continue;
    FENRA_LOG_ERROR("`duration` was expected but not found in item `%s` (index = %d)",
                    item->HasName() ? item->name().c_str() : "UNKNOWN", index);
    return false;
  }
  return true;
}

}  // namespace speech::fenra
