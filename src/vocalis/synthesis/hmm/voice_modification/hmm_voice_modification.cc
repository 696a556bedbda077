#include "vocalis/synthesis/hmm/voice_modification/hmm_voice_modification.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

constexpr float kMinFactor = 0.1f;
constexpr float kMaxFactor = 10;
constexpr float kMaxPauseSeconds = 20;
// ln 50 and ln 400: a scaled F0 stays between 50 and 400 Hz.
constexpr float kMinLogF0 = 3.91202f;
constexpr float kMaxLogF0 = 5.99146f;

// The n-th parent of a specification item: its phoneme, syllable, word, token.
const LinguisticItem* Ancestor(const LinguisticItem* item, int n) {
  for (int i = 0; i < n && item != nullptr; ++i) item = item->parent();
  return item;
}
constexpr int kWordLevel = 3;
constexpr int kTokenLevel = 4;

float TokenFactor(const LinguisticItem* spec, const char* name) {
  const LinguisticItem* token = Ancestor(spec, kTokenLevel);
  return token != nullptr ? HmmVoiceModification::ScalingFactor(token->features(), name) : 1.0f;
}

}  // namespace

HmmVoiceModification::HmmVoiceModification(const LinguisticUtterance* utterance,
                                           const SynthesisControlParams* control, ModelList* models)
    : utterance_(utterance),
      models_(models),
      frame_shift_(static_cast<float>(control->frame_period) / control->sample_rate) {}

bool HmmVoiceModification::Initialize() {
  if (models_ == nullptr) {
    FENRA_LOG_ERROR("Utterance HMM should be initialized before running VoiceModification.");
    return false;
  }
  if (models_->total_frames == 0 || models_->total_states == 0 || models_->models.empty()) {
    FENRA_LOG_ERROR("Emtpy HMM utterance.");
    return false;
  }
  const int items = utterance_->specifications().Length();
  const int models = static_cast<int>(models_->models.size());
  if (items != models) {
    FENRA_LOG_ERROR(
        "Numbers of specifications in linguistic utterance (%d) and models in utterance HMM (%d) "
        "are inconsistent.",
        items, models);
    return false;
  }
  for (const LinguisticItem* token = utterance_->tokens().head(); token != nullptr && !active_;
       token = token->next()) {
    if (token->Has("voicemod")) active_ = true;
    ForEachDaughter(*token, [&](const LinguisticItem* word) {
      if (word->Has("pause")) active_ = true;
      return true;
    });
  }
  return true;
}

float HmmVoiceModification::ScalingFactor(const TreeMap& features, const char* name) {
  const Val* value = features.FindAtPath("voicemod.word");
  const TreeMap* word = value != nullptr ? value->AsMap() : nullptr;
  const Val* list = word != nullptr ? word->Find(name) : nullptr;
  float factor;
  if (list != nullptr && list->type() == Val::TYPE_FLOAT_LIST && !list->AsFloatList().empty()) {
    factor = list->AsFloatList()[0];
  } else if (list != nullptr && list->type() == Val::TYPE_INT_LIST && !list->AsIntList().empty()) {
    factor = static_cast<float>(list->AsIntList()[0]);  // A list written as whole numbers.
  } else {
    // No list, or an empty one, has no first value to read: the factor stays neutral.
    return 1.0f;
  }
  if (factor < kMinFactor) {
    FENRA_LOG_WARNING(
        "Specified %s scaling factor (%f) is smaller than its min value (%f), reset to %f.", name,
        factor, kMinFactor, kMinFactor);
    return kMinFactor;
  }
  if (factor > kMaxFactor) {
    FENRA_LOG_WARNING(
        "Specified %s scaling factor (%f) is larger than its max value (%f), reset to %f.", name,
        factor, kMaxFactor, kMaxFactor);
    return kMaxFactor;
  }
  return factor;
}

bool HmmVoiceModification::ModifyDurations() {
  if (!active_) return true;
  models_->total_frames = 0;
  float carry = 0;
  const LinguisticItem* spec = utterance_->specifications().head();
  for (auto& model : models_->models) {
    // Every state holds the model's duration density; a model may have fewer than three states.
    const int duration_pdf = model->num_states() > 0 ? model->state(0).dur_pdf_index : 0;
    const LinguisticItem* word = Ancestor(spec, kWordLevel);
    if (word != nullptr && word->Has("pause")) {
      const float pause = std::clamp(word->Find("pause")->AsFloat(), 0.0f, kMaxPauseSeconds);
      if (pause > 0 && !model->SetDurations(pause / frame_shift_, duration_pdf, nullptr, &carry)) {
        return false;
      }
    }
    const float factor = TokenFactor(spec, "dur");
    if (factor != 1.0f && !model->SetDurations(static_cast<float>(model->total_duration()) * factor,
                                               duration_pdf, nullptr, &carry)) {
      return false;
    }
    models_->total_frames += model->total_duration();
    spec = spec->next();
  }
  return true;
}

template <typename Shift>
void HmmVoiceModification::ForEachShiftedFrame(const BitVector& voiced, Shift&& shift) const {
  int t = 0;
  int v = 0;
  const LinguisticItem* spec = utterance_->specifications().head();
  for (const auto& model : models_->models) {
    const float shift_by = std::log(TokenFactor(spec, "f0"));
    for (int s = 0; s < model->num_states(); ++s) {
      for (uint32_t i = 0; i < model->state(s).duration; ++i, ++t) {
        if (!voiced.Get(t)) continue;
        if (shift_by != 0) shift(t, v, shift_by);
        ++v;
      }
    }
    spec = spec->next();
  }
}

bool HmmVoiceModification::ModifyF0Stream(const BitVector& voiced, MlParameterStream* lf0) {
  if (!active_) return true;
  if (lf0 == nullptr || lf0->mean == nullptr) {
    FENRA_LOG_ERROR("LogF0 parameter stream should be initialized before running F0 Modification.");
    return false;
  }
  // A stream with a row for every frame, voiced or not, is read by frame.
  const bool every_frame = lf0->frames == models_->total_frames;
  ForEachShiftedFrame(voiced, [&](int t, int v, float shift_by) {
    float& mean = lf0->mean_at(every_frame ? t : v, 0, 0);
    mean = std::clamp(mean + shift_by, kMinLogF0, kMaxLogF0);
  });
  return true;
}

bool HmmVoiceModification::ModifyF0Densities(const BitVector& voiced,
                                             std::vector<FramePdf>* densities) {
  if (!active_) return true;
  if (densities == nullptr || densities->empty()) {
    FENRA_LOG_ERROR("LogF0 pdf vector should be initialized before running F0 Modification.");
    return false;
  }
  ForEachShiftedFrame(voiced, [&](int, int v, float shift_by) {
    // Fewer densities than voiced frames, or an empty one, leave the rest unshifted rather than
    // write past the list.
    if (v >= static_cast<int>(densities->size()) || (*densities)[v].empty()) return;
    float& mean = (*densities)[v][0].first;
    mean = std::clamp(mean + shift_by, kMinLogF0, kMaxLogF0);
  });
  return true;
}

}  // namespace speech::fenra::hmm
