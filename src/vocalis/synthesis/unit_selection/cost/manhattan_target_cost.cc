#include "vocalis/synthesis/unit_selection/cost/manhattan_target_cost.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/cost/target_constraints.h"
#include "vocalis/synthesis/unit_selection/cost/target_costs.h"

namespace speech::fenra {
namespace {

constexpr int kDefaultSearchUnits = 100;

bool IsSet(const TreeMap& params, const char* key) {
  const Val* value = params.Find(key);
  return value != nullptr && value->type() == Val::TYPE_BOOL && value->AsBool();
}

int SearchUnits(const TreeMap& params) {
  const Val* value = params.Find("num_search_units");
  return value == nullptr ? kDefaultSearchUnits : value->AsInt();
}

// The packed record that the voice prepared. A target that the voice never prepared (or one of
// another layout) scores as an all-zero record, with an error, rather than being read as bytes of
// the wrong size.
DModel TargetRecord(const LinguisticItem& item) {
  DModel record{};
  if (!ReadTargetRecord(item.features().Get(kTargetRecordKey), &record)) {
    FENRA_LOG_ERROR("Target \"%s\" has no packed target record", item.name().c_str());
  }
  return record;
}

const TreeMap& UnitFeatures(const LinguisticItem& item) {
  static const TreeMap* const kNone = new TreeMap;
  const Val* features = item.features().Find("uf");
  return features != nullptr && features->AsMap() != nullptr ? *features->AsMap() : *kNone;
}

}  // namespace

void MarkMute(LinguisticItem* item) {
  TreeMap* command = item->features().GetOrCreateSubMap("voicemod_command");
  if (command != nullptr) command->SetBool("mute", true);
}

ManhattanTargetCostD::ManhattanTargetCostD(const UnitSelectionVoice& voice, const TreeMap& params)
    : voice_(voice), params_(params), diphone_fallback_(&params) {
  if (voice.NumBasetypes() > 0) default_basetype_name_ = voice.basetype(0).name();
  fallback_active_ = diphone_fallback_.Init() && diphone_fallback_.is_diphone();
}

bool ManhattanTargetCostD::ComputeD(LinguisticUtterance* utterance) const {
  return Compute<DVoiceTraits>(utterance);
}

bool ManhattanTargetCostD::ComputeDI(LinguisticUtterance* utterance) const {
  return Compute<ParameterizedDIVoiceTraits<kNumMfcc>>(utterance);
}

const BaseType& ManhattanTargetCostD::ChooseBasetype(LinguisticItem* item) const {
  const std::string name = item->features().Get("name").AsString();
  const bool quiet = IsSet(params_, "suppress_missing_basetype_warning");
  const BaseType* basetype = voice_.FindBasetype(name);
  if (basetype == nullptr && fallback_active_) {
    std::vector<std::string> alternatives;
    if (!diphone_fallback_.GetFallbacks(name, &alternatives)) {
      FENRA_LOG_WARNING("Diphone fallback failed");
    } else {
      for (const std::string& alternative : alternatives) {
        basetype = voice_.FindBasetype(alternative);
        if (basetype == nullptr) continue;
        if (!quiet) {
          FENRA_LOG_WARNING("Trying to get Basetype %s, not in voice, using fallback %s instead",
                            name.c_str(), alternative.c_str());
        }
        break;
      }
    }
  }
  if (basetype == nullptr) {
    if (!quiet) {
      FENRA_LOG_WARNING("Trying to get Basetype %s, not in voice, using %s instead", name.c_str(),
                        default_basetype_name_.c_str());
    }
    basetype = &voice_.basetype(0);
    MarkMute(item);
  }
  if (name == "sil-sil") MarkMute(item);
  return *basetype;
}

template <typename Traits>
bool ManhattanTargetCostD::Compute(LinguisticUtterance* utterance) const {
  const auto* voice = dynamic_cast<const SpecializedUnitSelectionVoice<Traits>*>(&voice_);
  // The distances read the voice's records in this layout's shape, and targets without a base
  // type fall back to the first one: a voice of the other layout (or one with no base types)
  // would be read out of bounds, so it is refused before anything is scored.
  if (voice == nullptr || voice->NumBasetypes() == 0) {
    FENRA_LOG_ERROR("The target cost needs a loaded voice of its own layout");
    return false;
  }
  // The voice's params must scale the distances, and every target must be named: a missing
  // "target_distance_scale" or "name" ends the process with the map's missing-key line.
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    ScoreTarget(*voice, ChooseBasetype(item), item);
  }
  return true;
}

template <typename Traits>
void ManhattanTargetCostD::ScoreTarget(const SpecializedUnitSelectionVoice<Traits>& voice,
                                       const BaseType& basetype, LinguisticItem* item) const {
  const float scale = params_.Get("target_distance_scale").AsFloat();
  ScoreRecords diagnostics;
  ScoreRecords* const records = IsSet(params_, "diag") ? &diagnostics : nullptr;
  const Scores model_scores = ModelScores(voice, basetype, scale, records, item);
  if (IsSet(params_, "unit_scoring")) {
    UnitScores(voice, basetype.name(), model_scores, scale, records, item);
  }
  if (records != nullptr) item->features().SetVal(kModelScoresDiagKey, ScoreRecordsValue(*records));
}

template <typename Traits>
Scores ManhattanTargetCostD::ModelScores(const SpecializedUnitSelectionVoice<Traits>& voice,
                                         const BaseType& basetype, float scale,
                                         ScoreRecords* diagnostics, LinguisticItem* item) const {
  const CostFunctionSetManhattan& costs = voice.data().costs();
  const DModel target = TargetRecord(*item);
  TreeMap& features = item->features();

  // Models in the base type's order, each with its record when diagnostics are kept.
  struct Scored {
    Score score;
    ScoreRecord record;
  };
  std::vector<Scored> models;
  models.reserve(basetype.models.size());
  for (const int32_t model_id : basetype.models) {
    Scored scored;
    TreeMap components;
    scored.score = {model_id, scale * ModelTargetCost(costs, target, voice.model(model_id),
                                                      diagnostics ? &components : nullptr)};
    if (diagnostics != nullptr) {
      // The components are unscaled; scaled by the record's factor they add up to its score.
      scored.record.costs = std::move(components);
      scored.record.model_scale_factor = scale;
      scored.record.score = scored.score.score;
      scored.record.id = model_id;
    }
    models.push_back(std::move(scored));
  }
  std::stable_sort(models.begin(), models.end(),
                   [](const Scored& a, const Scored& b) { return a.score.score < b.score.score; });

  Scores model_scores;
  model_scores.reserve(models.size());
  for (const Scored& scored : models) model_scores.push_back(scored.score);
  if (diagnostics != nullptr) {
    diagnostics->reserve(models.size());
    for (Scored& scored : models) diagnostics->push_back(std::move(scored.record));
  }
  features.SetVal(kModelScoresKey, ScoresValue(model_scores));
  // A cutoff left by an earlier scoring of this target would cut the new list at the wrong
  // place, so the old one goes before the new budget is walked.
  features.Erase(kModelCutoffKey);
  const int budget = SearchUnits(params_);
  int units = 0;
  for (size_t i = 0; i < model_scores.size(); ++i) {
    units += voice.model(model_scores[i].id).num_unit_ids;
    if (units > budget) {
      features.SetInt(kModelCutoffKey, static_cast<int64_t>(i + 1));
      break;
    }
  }
  return model_scores;
}

template <typename Traits>
void ManhattanTargetCostD::UnitScores(const SpecializedUnitSelectionVoice<Traits>& voice,
                                      const std::string& basetype_name, const Scores& model_scores,
                                      float scale, ScoreRecords* diagnostics,
                                      LinguisticItem* item) const {
  const CostFunctionSetManhattan& costs = voice.data().costs();
  TreeMap& features = item->features();
  const std::optional<std::vector<int32_t>> allowed = ReadIncludedUnits(*item);
  const Val* cutoff = features.Find(kModelCutoffKey);
  const size_t num_models = cutoff != nullptr && !allowed
                                ? std::min<size_t>(cutoff->AsInt(), model_scores.size())
                                : model_scores.size();
  const TreeMap& unit_features = UnitFeatures(*item);
  Scores unit_scores;
  for (size_t i = 0; i < num_models; ++i) {
    const DModel& model = voice.model(model_scores[i].id);
    for (uint32_t k = 0; k < model.num_unit_ids; ++k) {
      const int32_t unit_id = static_cast<int32_t>(model.first_unit_id + k);
      if (allowed && std::find(allowed->begin(), allowed->end(), unit_id) == allowed->end()) {
        continue;
      }
      TreeMap components;
      const float distance =
          scale * UnitTargetCost(costs, voice.attributes(), basetype_name, voice.unit(unit_id).head,
                                 unit_features, diagnostics ? &components : nullptr);
      unit_scores.push_back({unit_id, model_scores[i].score + distance});
      if (diagnostics != nullptr) {
        ScoreRecord record;
        record.costs = std::move(components);
        record.model_scale_factor = scale;
        record.score = distance;
        record.id = unit_id;
        (*diagnostics)[i].units.push_back(std::move(record));
      }
    }
  }
  features.SetVal(kUnitScoresKey, ScoresValue(unit_scores));
}

}  // namespace speech::fenra
