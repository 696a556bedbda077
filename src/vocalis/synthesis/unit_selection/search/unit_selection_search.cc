#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/cost/target_constraints.h"
#include "vocalis/synthesis/unit_selection/search/search_settings.h"

namespace speech::fenra {
namespace {

constexpr int kDefaultSearchUnits = 100;
constexpr float kNoScore = std::numeric_limits<float>::max();

bool Contains(const std::vector<int32_t>& ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::string WriteLatticeStats(const LatticeStats& stats) {
  // The counts print as signed numbers, so that a minimum never taken reads -1.
  const auto as_int = [](uint32_t count) { return static_cast<int>(count); };
  char text[512];
  std::snprintf(text, sizeof text,
                "___                    number_of_slots: %d\n"
                "___ average_num_units_per_lattice_slot: %f\n"
                "___       average_num_units_per_model : %f\n"
                "___        total_num_models_in_lattice: %d\n"
                "___           min_num_units_per_model : %d [model id: %d]\n"
                "___           max_num_units_per_model : %d [model id: %d]",
                as_int(stats.num_slots),
                static_cast<double>(stats.num_candidates) / static_cast<double>(stats.num_slots),
                static_cast<double>(stats.num_candidates) / static_cast<double>(stats.num_models),
                as_int(stats.num_models), as_int(stats.min_units_per_model), stats.min_model_id,
                as_int(stats.max_units_per_model), stats.max_model_id);
  return text;
}

template <typename Traits>
UnitSelectionSearch<Traits>::UnitSelectionSearch(const Voice& voice, const TreeMap& config)
    : voice_(voice), config_(config), join_(voice, config) {
  if (voice.NumBasetypes() > 0) first_basetype_name_ = voice.basetype(0).name();
  // The voice must say what its units are: settings without "unit_type" end the process with the
  // map's missing-key line.
  phone_units_ = config.Get("unit_type").AsString() == "phone";
  const Val* units = config.Find("num_search_units");
  num_search_units_ = units == nullptr ? kDefaultSearchUnits : units->AsInt();
  FENRA_LOG_DEBUG("Using %d units in the unit selection search.", num_search_units_);
  const Val* prune = config.Find("hard_prune_search_units");
  // A switch, on when missing: any value other than zero prunes, also one whose low byte is zero
  // (256, say), which a reading of the low byte alone would turn off.
  hard_prune_search_units_ = prune == nullptr || prune->AsBool();
  FENRA_LOG_DEBUG("Hard pruning is %s.", hard_prune_search_units_ ? "enabled" : "disabled");
}

template <typename Traits>
void UnitSelectionSearch<Traits>::AddCandidate(const Unit& unit, float target_cost, int num_paths,
                                               LatticeSlot* slot) const {
  LatticeCandidate candidate;
  candidate.target_cost = target_cost;
  candidate.unit = &unit;
  candidate.paths.resize(num_paths);
  slot->candidates.push_back(std::move(candidate));
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::AddFixedCandidate(const LinguisticItem& target, int64_t unit_id,
                                                    const Scores* models, int num_paths,
                                                    LatticeSlot* slot) const {
  const Unit* unit = nullptr;
  const Val* dynamic = models != nullptr ? target.features().Find("dynamic_unit") : nullptr;
  if (dynamic != nullptr) {
    const std::string& bytes = dynamic->AsString();
    if (bytes.size() != sizeof(Unit)) {
      FENRA_LOG_ERROR("The dynamic unit of \"%s\" is not a unit record", slot->name.c_str());
      return false;
    }
    slot->dynamic_unit = std::make_unique<Unit>();
    std::memcpy(slot->dynamic_unit.get(), bytes.data(), sizeof(Unit));
    unit = slot->dynamic_unit.get();
  } else if (unit_id >= 0 && unit_id < voice_.NumUnits()) {
    unit = &voice_.unit(static_cast<int>(unit_id));
  }
  // Later steps read the unit's model and base type.
  if (unit == nullptr || unit->head.model_id >= static_cast<uint32_t>(voice_.NumModels())) {
    FENRA_LOG_ERROR("Unit %" PRId64 " fixed for \"%s\" is not in the voice", unit_id,
                    slot->name.c_str());
    return false;
  }
  float target_cost = 0.0f;
  if (models != nullptr) {
    for (const Score& model : *models) {
      if (static_cast<uint32_t>(model.id) == unit->head.model_id) {
        target_cost = model.score;
        break;
      }
    }
  }
  AddCandidate(*unit, target_cost, num_paths, slot);
  return true;
}

template <typename Traits>
std::unique_ptr<typename UnitSelectionSearch<Traits>::LatticeSlot>
UnitSelectionSearch<Traits>::BuildModelSlot(const LinguisticItem& target, int num_paths,
                                            LatticeStats* stats) const {
  // The target must be named and scored by a target cost: a pipeline that leaves the cost out
  // ends the process with the map's missing-key line.
  auto slot = std::make_unique<LatticeSlot>();
  slot->name = target.features().Get("name").AsString();
  const Scores models = ReadScores(target.features().Get(kModelScoresKey));

  const int64_t fixed = FixedUnitIndex(target);
  if (fixed != -1) {
    // A fixed target is not counted in the statistics, which describe the models' units.
    if (!AddFixedCandidate(target, fixed, &models, num_paths, slot.get())) return nullptr;
    return slot;
  }

  const std::vector<int32_t> excluded = CollectExcludedUnits(target, voice_);
  const std::optional<std::vector<int32_t>> included = ReadIncludedUnits(target);
  if (models.empty()) {
    FENRA_LOG_ERROR("No models were passed to lattice for construction for unit \"%s\"",
                    slot->name.c_str());
    return nullptr;
  }
  // The cutoff comes with the target: a negative one uses no model, and one past the list stops at
  // its end rather than reading beyond it.
  size_t cutoff = models.size();
  if (const Val* limit = target.features().Find(kModelCutoffKey); limit != nullptr && !included) {
    cutoff = std::min<size_t>(std::max<int64_t>(limit->AsInt64(), 0), models.size());
  }

  const auto admitted = [&](int32_t unit) {
    return (!included || Contains(*included, unit)) && !Contains(excluded, unit) &&
           !voice_.IsUnitExcluded(unit);
  };
  // A slot is full once it holds exactly num_search_units candidates, which a budget below 1
  // never reaches.
  const size_t full = hard_prune_search_units_ && num_search_units_ > 0
                          ? static_cast<size_t>(num_search_units_)
                          : SIZE_MAX;
  for (size_t i = 0; i < cutoff && slot->candidates.size() < full; ++i) {
    const int32_t model_id = models[i].id;
    // Scores come with the utterance; a model id outside the voice would read past its models.
    if (model_id < 0 || model_id >= voice_.NumModels()) {
      FENRA_LOG_ERROR("Model %d scored for \"%s\" is not in the voice", model_id,
                      slot->name.c_str());
      return nullptr;
    }
    stats->num_models += 1;
    const DModel& model = voice_.model(model_id);
    uint32_t appended = 0;
    for (uint32_t k = 0; k < model.num_unit_ids && slot->candidates.size() < full; ++k) {
      const auto unit = static_cast<int32_t>(model.first_unit_id + k);
      if (!admitted(unit)) continue;
      AddCandidate(voice_.unit(unit), models[i].score, num_paths, slot.get());
      ++appended;
    }
    if (appended < stats->min_units_per_model) {
      stats->min_units_per_model = appended;
      stats->min_model_id = model_id;
    }
    if (appended > stats->max_units_per_model) {
      stats->max_units_per_model = appended;
      stats->max_model_id = model_id;
    }
  }

  if (slot->candidates.empty()) {
    // Every unit was filtered out: the best model's first unit stands in regardless. A model
    // without units has no first unit of its own (its first id may name another model's unit, or
    // none), so the fill fails there instead.
    const int32_t model_id = models.front().id;
    if (model_id < 0 || model_id >= voice_.NumModels() ||
        voice_.model(model_id).num_unit_ids == 0) {
      FENRA_LOG_ERROR("Model %d of \"%s\" has no unit to stand in", model_id, slot->name.c_str());
      return nullptr;
    }
    AddCandidate(voice_.unit(static_cast<int>(voice_.model(model_id).first_unit_id)),
                 models.front().score, num_paths, slot.get());
  }
  stats->num_candidates += static_cast<uint32_t>(slot->candidates.size());
  return slot;
}

template <typename Traits>
std::unique_ptr<typename UnitSelectionSearch<Traits>::LatticeSlot>
UnitSelectionSearch<Traits>::BuildUnitSlot(const LinguisticItem& target, int num_paths) const {
  auto slot = std::make_unique<LatticeSlot>();
  slot->name = target.features().Get("name").AsString();
  const int64_t fixed = FixedUnitIndex(target);
  if (fixed != -1) {
    if (!AddFixedCandidate(target, fixed, nullptr, num_paths, slot.get())) return nullptr;
    return slot;
  }
  const Scores units = ReadScores(target.features().Get(kUnitScoresKey));
  if (units.empty()) {
    FENRA_LOG_ERROR("No units were passed to lattice for construction for unit \"%s\"",
                    slot->name.c_str());
    return nullptr;
  }
  const std::vector<int32_t> excluded = CollectExcludedUnits(target, voice_);
  const std::optional<std::vector<int32_t>> included = ReadIncludedUnits(target);
  for (const Score& unit : units) {
    if (unit.id < 0 || unit.id >= voice_.NumUnits()) {
      FENRA_LOG_ERROR("Unit %d scored for \"%s\" is not in the voice", unit.id, slot->name.c_str());
      continue;
    }
    if ((included && !Contains(*included, unit.id)) || Contains(excluded, unit.id) ||
        voice_.IsUnitExcluded(unit.id)) {
      continue;
    }
    AddCandidate(voice_.unit(unit.id), unit.score, num_paths, slot.get());
  }
  // The next slot could not be linked through an empty one.
  if (slot->candidates.empty()) {
    FENRA_LOG_ERROR("No scored unit of \"%s\" may be used", slot->name.c_str());
    return nullptr;
  }
  return slot;
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::FillLatticeSlots(LinguisticUtterance* utterance, int num_paths) {
  join_.MarkJoinPositions(*utterance);
  // Every search starts on an empty lattice; a fill that failed earlier on this object leaves its
  // slots behind, and they would otherwise sit before the new targets' slots.
  ClearLattice();
  LatticeStats stats;
  stats.num_slots = static_cast<uint32_t>(utterance->specifications().Length());
  slots_.reserve(stats.num_slots);
  const bool unit_scoring = IsSet(config_, "unit_scoring");
  for (const LinguisticItem* target = utterance->specifications().head(); target != nullptr;
       target = target->next()) {
    std::unique_ptr<LatticeSlot> slot = unit_scoring ? BuildUnitSlot(*target, num_paths)
                                                     : BuildModelSlot(*target, num_paths, &stats);
    if (slot == nullptr) {
      FENRA_LOG_ERROR("Failed to fill lattice slots!");
      return false;
    }
    slots_.push_back(std::move(*slot));
  }
  // A path into the first slot costs what its candidate does.
  if (!slots_.empty()) {
    for (LatticeCandidate& candidate : slots_.front().candidates) {
      for (LatticePath& path : candidate.paths) path.total = candidate.target_cost;
    }
  }
  utterance->features().SetString("lattice_stats", WriteLatticeStats(stats));
  return true;
}

template <typename Traits>
float UnitSelectionSearch<Traits>::ComputeJoinCost(const Unit& previous, const Unit& current,
                                                   int slot, float basetype_cost,
                                                   TreeMap* diagnostics) const {
  // Units that follow each other in one recording join seamlessly.
  if (current.head.prev_unit_id == static_cast<uint32_t>(previous.head.unit_id) &&
      current.head.filename_id == previous.head.filename_id) {
    return 0.0f;
  }
  const float unit_cost = join_.UnitJoinCost(previous, current, slot, diagnostics);
  if (diagnostics != nullptr) {
    diagnostics->SetFloat("model_join_cost", 0.0f);
    diagnostics->SetFloat("unit_join_cost", unit_cost);
    diagnostics->SetFloat("base_type_join_cost", basetype_cost);
  }
  const float cost = unit_cost + basetype_cost;
  if (cost < 0.0f) {
    FENRA_LOG_ERROR("Negative join cost %f", cost);
    return 0.0f;
  }
  return cost;
}

template <typename Traits>
float UnitSelectionSearch<Traits>::ComputeProsodyCost(const Unit&, const Unit&, int,
                                                      TreeMap*) const {
  // The prosody model of this system: every transition is equally good.
  const float cost = 0.0f;
  if (cost < 0.0f) {
    FENRA_LOG_ERROR("Negative prosody cost %f", cost);
    return 0.0f;
  }
  return cost;
}

template <typename Traits>
const typename UnitSelectionSearch<Traits>::LatticeCandidate* UnitSelectionSearch<Traits>::Winner(
    bool visited_only) const {
  if (slots_.empty()) return nullptr;
  const LatticeCandidate* winner = nullptr;
  for (const LatticeCandidate& candidate : slots_.back().candidates) {
    if (visited_only && candidate.visit_count == 0) continue;
    if (winner == nullptr || candidate.paths[0].total < winner->paths[0].total) {
      winner = &candidate;
    }
  }
  return winner;
}

template <typename Traits>
void UnitSelectionSearch<Traits>::WritePath(LinguisticUtterance* utterance,
                                            const LatticeCandidate& winner, int last_path,
                                            const std::string& key, bool use_visit_counts,
                                            bool diag) {
  auto* candidate = const_cast<LatticeCandidate*>(&winner);
  int path_index = last_path;
  LinguisticItem* item = utterance->specifications().tail();
  for (int s = static_cast<int>(slots_.size()) - 1;
       s >= 0 && item != nullptr && candidate != nullptr; --s, item = item->prev()) {
    if (use_visit_counts && s != static_cast<int>(slots_.size()) - 1) {
      path_index = candidate->visit_count++;
    }
    TreeMap* path = item->features().GetOrCreateSubMap(key);
    UnitToTreeMap(candidate->unit->head, path);
    if (diag) WriteFullDiagnostics(item, path, *candidate, s, path_index);
    candidate = const_cast<LatticeCandidate*>(candidate->paths[path_index].back);
  }
}

template <typename Traits>
bool UnitSelectionSearch<Traits>::SearchLattice(LinguisticUtterance* utterance, int key) {
  if (!FillLatticeSlots(utterance, 1)) return false;
  const auto by_total = [](const LatticeCandidate& a, const LatticeCandidate& b) {
    return a.paths[0].total < b.paths[0].total;
  };
  if (!slots_.empty())
    std::sort(slots_[0].candidates.begin(), slots_[0].candidates.end(), by_total);
  for (size_t i = 1; i < slots_.size(); ++i) {
    const std::vector<LatticeCandidate>& previous = slots_[i - 1].candidates;
    const float basetype_cost = SlotBasetypeCost(i);
    for (LatticeCandidate& candidate : slots_[i].candidates) {
      LatticePath& best_path = candidate.paths[0];
      best_path.back = &previous.front();
      float best = kNoScore;
      for (const LatticeCandidate& from : previous) {
        // The previous slot is sorted: no later candidate can do better.
        if (from.paths[0].total >= best) break;
        const float join = ComputeJoinCost(*from.unit, *candidate.unit, static_cast<int>(i),
                                           basetype_cost, nullptr);
        float total = join + from.paths[0].total;
        if (total >= best) continue;
        const float prosody =
            candidate.target_cost == 0.0f && from.target_cost == 0.0f
                ? 0.0f
                : ComputeProsodyCost(*from.unit, *candidate.unit, static_cast<int>(i), nullptr);
        total += prosody;
        if (total < best) {
          best = total;
          best_path = {total + candidate.target_cost, join, prosody, &from};
        }
      }
    }
    std::sort(slots_[i].candidates.begin(), slots_[i].candidates.end(), by_total);
  }

  const LatticeCandidate* winner = Winner();
  if (winner != nullptr) {
    const bool diag = IsSet(config_, "diag");
    const bool pruning =
        recording_totals_ || IsSet(config_, "unit_pruning") || IsSet(config_, "file_pruning");
    WritePath(utterance, *winner, 0, kBestPathKey, false, diag);
    // What the 1-best search adds at each target: the winner's total for the pruning analysis,
    // and without diagnostics the short record of what the path paid there.
    const LatticeCandidate* step = winner;
    for (LinguisticItem* item = utterance->specifications().tail();
         item != nullptr && step != nullptr; item = item->prev(), step = step->paths[0].back) {
      TreeMap* path = item->features().GetOrCreateSubMap(kBestPathKey);
      if (pruning) path->SetFloat(std::to_string(key), winner->paths[0].total);
      if (diag) continue;
      TreeMap* selected = path->GetOrCreateSubMap("selected");
      selected->SetFloat("join_cost", step->paths[0].join);
      selected->SetFloat("target_cost", step->target_cost);
    }
  }
  ClearLattice();
  return true;
}

template <typename Traits>
void UnitSelectionSearch<Traits>::WriteSelectedDiagnostics(TreeMap* path,
                                                           const LatticeCandidate& chosen, int slot,
                                                           int path_index) const {
  const LatticePath& way_in = chosen.paths[path_index];
  TreeMap* selected = path->GetOrCreateSubMap("selected");
  selected->SetFloat("target_cost", chosen.target_cost);
  selected->SetFloat("score", way_in.total);
  selected->SetFloat("join_cost", way_in.join);
  selected->SetFloat("prosody_cost", way_in.prosody);
  selected->SetInt("unit_id", chosen.unit->head.unit_id);
  selected->SetInt("model_id", chosen.unit->head.model_id);
  TreeMap* join_unit = path->GetOrCreateSubMap("join_unit");
  TreeMap* prosody_unit = path->GetOrCreateSubMap("prosody_unit");
  TreeMap* join_basetype = path->GetOrCreateSubMap("join_basetype");
  const LatticeCandidate* from = way_in.back;
  if (from == nullptr) return;
  const float basetype_cost =
      join_.BaseTypeJoinCost(voice_.BaseTypeOfModel(chosen.unit->head.model_id).name());
  ComputeJoinCost(*from->unit, *chosen.unit, slot, basetype_cost, join_unit);
  if (chosen.target_cost != 0.0f || from->target_cost != 0.0f) {
    ComputeProsodyCost(*from->unit, *chosen.unit, slot, prosody_unit);
  }
  join_basetype->SetFloat("splice_cost", basetype_cost);
}

namespace {

// "score", "model_scale_factor" and the scaled components of a target-cost record.
void WriteScoreRecord(const ScoreRecord& record, TreeMap* out) {
  out->SetFloat("score", record.score);
  out->SetFloat("model_scale_factor", record.model_scale_factor);
  if (!record.costs || record.costs->empty()) return;
  TreeMap* costs = out->GetOrCreateSubMap("score_costs");
  for (const auto& [name, value] : *record.costs) {
    costs->SetFloat(name, value.AsFloat() * record.model_scale_factor);
  }
}

}  // namespace

template <typename Traits>
void UnitSelectionSearch<Traits>::WriteFullDiagnostics(LinguisticItem* item, TreeMap* path,
                                                       const LatticeCandidate& chosen, int slot,
                                                       int path_index) const {
  path->GetOrCreateSubMap("selected");
  const Scores models = ReadScores(item->features().Get(kModelScoresKey));
  TreeMap* model_map = item->features().GetOrCreateSubMap("models");
  for (const Score& model : models) model_map->SetFloat(std::to_string(model.id), model.score);
  if (const Val* diag = item->features().Find(kModelScoresDiagKey)) {
    const ScoreRecords records = ReadScoreRecords(*diag);
    const size_t count = std::min(models.size(), records.size());
    for (size_t i = 0; i < count; ++i) {
      const ScoreRecord& record = records[i];
      if (static_cast<uint32_t>(record.id) != chosen.unit->head.model_id) continue;
      WriteScoreRecord(record, path->GetOrCreateSubMap("selected_model"));
      for (const ScoreRecord& unit : record.units) {
        if (unit.id == chosen.unit->head.unit_id) {
          WriteScoreRecord(unit, path->GetOrCreateSubMap("selected_unit"));
        }
      }
    }
  }
  WriteSelectedDiagnostics(path, chosen, slot, path_index);
  FilenameIdToTreeMap(chosen.unit->head, path->GetOrCreateSubMap("selected"));
}

template class UnitSelectionSearch<DVoiceTraits>;
template class UnitSelectionSearch<ParameterizedDIVoiceTraits<kNumMfcc>>;

}  // namespace speech::fenra
