#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"

#include <cstring>
#include <limits>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/voice/fast_records.h"

namespace speech::fenra {
namespace {

constexpr char kDefaultKey[] = "default";

float RequiredFloat(const TreeMap& map, std::string_view path, bool* found) {
  return RequiredParam(map, path, found).AsFloat();
}

// An empty map for one that is missing or of another kind.
const TreeMap& RequiredMap(const TreeMap& map, std::string_view path, bool* found) {
  static const TreeMap* const kEmpty = new TreeMap;
  const Val& value = RequiredParam(map, path, found);
  if (value.AsMap() == nullptr && value.type() != Val::TYPE_UNSET) {
    FENRA_LOG_ERROR("Feature '%s' is not a map!", std::string(path).c_str());
    if (found != nullptr) *found = false;
  }
  return value.AsMap() != nullptr ? *value.AsMap() : *kEmpty;
}

// The value table whose symbols a feature byte holds.
const BidirectionalMap<short>& SymbolsOf(const LinguisticAttributes& attributes, const char* key) {
  const ModelFeature& feature = kModelFeatures[ModelFeatureIndex(key)];
  if (!feature.table) return attributes.phone_mapping();
  return attributes.table(*feature.table);
}

}  // namespace

const FlatFeature CostFunctionSetManhattan::kFlatFeatures[kNumFlatFeatures] = {
    {"left+segment+this+stress", "left_segment_this_stress"},
    {"left+segment+this+word_type", "left_segment_this_word_type"},
    {"right+segment+this+stress", "right_segment_this_stress"},
    {"right+segment+this+word_type", "right_segment_this_word_type"},
    {"right+segment+this+sonorant_pollution", "right_segment_this_sonorant_pollution"},
};

const FlatFeature CostFunctionSetManhattan::kMatrixFeatures[kNumDistanceMatrices] = {
    {"left+segment+this+phrasing", "left_segment_this_phrasing"},
    {"right+segment+this+phrasing", "right_segment_this_phrasing"},
    {"left+segment+prev+tar_height", "left_segment_prev_tar_height"},
    {"right+segment+next+height", "right_segment_next_height"},
    {"left+segment+prev+tar_vpos", "left_segment_prev_tar_vpos"},
    {"right+segment+next+vpos", "right_segment_next_vpos"},
    {"left+segment+prev+tar_rounding", "left_segment_prev_tar_rounding"},
    {"right+segment+next+rounding", "right_segment_next_rounding"},
    {"left+segment+prev+voicing", "left_segment_prev_voicing"},
    {"right+segment+next+voicing", "right_segment_next_voicing"},
    {"left+segment+prev+poa", "left_segment_prev_poa"},
    {"right+segment+next+poa", "right_segment_next_poa"},
    {"left+segment+prev+manner", "left_segment_prev_manner"},
    {"right+segment+next+manner", "right_segment_next_manner"},
};

const Val& RequiredParam(const TreeMap& params, std::string_view path, bool* found) {
  static const Val* const kMissing = new Val;
  const auto missing = [&]() -> const Val& {
    if (found != nullptr) *found = false;
    return *kMissing;
  };
  const TreeMap* map = &params;
  for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
    const std::string_view head = path.substr(0, dot);
    const Val* value = map->Require(head);
    if (value == nullptr) return missing();
    map = value->AsMap();
    if (map == nullptr) {
      FENRA_LOG_ERROR("Feature '%s' is not a map!", std::string(head).c_str());
      return missing();
    }
    path.remove_prefix(dot + 1);
  }
  const Val* value = map->Require(path);
  return value != nullptr ? *value : missing();
}

int ModelFeatureIndex(const char* key) {
  for (int i = 0; i < kNumModelFeatures; ++i) {
    if (std::strcmp(kModelFeatures[i].key, key) == 0) return i;
  }
  FENRA_LOG_FATAL("No model feature '%s'", key);
  return 0;
}

void FeatureDistanceMatrix::Read(const TreeMap& feature, const BidirectionalMap<short>& symbols,
                                 bool* found) {
  scale_ = RequiredFloat(feature, "scale", found);
  const TreeMap& cells = RequiredMap(feature, "sub", found);
  if (const Val* value = cells.Find(kDefaultKey)) default_ = value->AsFloat();
  // The symbol count as the stored tables count it.
  size_ = static_cast<uint16_t>(symbols.size());
  cells_.assign(static_cast<size_t>(size_) * size_, default_);
  for (const auto& [key, value] : cells) {
    if (key == kDefaultKey) continue;
    const size_t split = key.find('_');
    const short target = LookupSymbol(symbols, key.substr(0, split));
    const short candidate =
        LookupSymbol(symbols, split == std::string::npos ? "" : key.substr(split + 1));
    // An unknown symbol has been reported; its cell does not exist.
    if (target < 0 || candidate < 0 || target >= size_ || candidate >= size_) continue;
    cells_[static_cast<size_t>(target) * size_ + candidate] = value.AsFloat();
  }
}

void PhonPosPatternTable::Read(const TreeMap& feature, bool* found) {
  scale_ = RequiredFloat(feature, "scale", found);
  entries_.clear();
  for (const auto& [key, value] : RequiredMap(feature, "sub", found)) {
    if (key == kDefaultKey) {
      default_ = value.AsFloat();
      continue;
    }
    const size_t percent = key.find('%');
    const std::string target = key.substr(0, percent);
    const std::string candidate = percent == std::string::npos ? "" : key.substr(percent + 1);
    const size_t target_dash = target.find('-');
    const size_t candidate_dash = candidate.find('-');
    Entry entry;
    // A pattern that does not parse keeps what it parsed.
    entry.target.left_pos.Parse(target.substr(0, target_dash));
    if (target_dash != std::string::npos)
      entry.target.right_pos.Parse(target.substr(target_dash + 1));
    entry.candidate.left_pos.Parse(candidate.substr(0, candidate_dash));
    if (candidate_dash != std::string::npos) {
      entry.candidate.right_pos.Parse(candidate.substr(candidate_dash + 1));
    }
    entry.cost = value.AsFloat();
    entries_.push_back(entry);
  }
}

float PhonPosPatternTable::Cost(const PhonPosPair& target, const PhonPosPair& candidate) const {
  if (target.left_pos == candidate.left_pos && target.right_pos == candidate.right_pos) return 0.0f;
  if (entries_.empty()) return scale_ * default_;
  const Entry* best = &entries_.front();
  float best_distance = std::numeric_limits<float>::max();
  for (const Entry& entry : entries_) {
    const float distance = PhonPosDistance(target.left_pos, entry.target.left_pos) +
                           PhonPosDistance(target.right_pos, entry.target.right_pos) +
                           PhonPosDistance(candidate.left_pos, entry.candidate.left_pos) +
                           PhonPosDistance(candidate.right_pos, entry.candidate.right_pos);
    if (distance < best_distance) {
      best_distance = distance;
      best = &entry;
    }
  }
  return scale_ * best->cost;
}

void ReadJoinWeights(const TreeMap& join_function, JoinWeights* weights, bool* found) {
  weights->join_add = RequiredFloat(join_function, "join_add", found);
  weights->f0_scale = RequiredFloat(join_function, "unit.f0.scale", found);
  weights->mfc_scale = RequiredFloat(join_function, "unit.mfc.scale", found);
  weights->htkz_scale = RequiredFloat(join_function, "unit.htkz.scale", found);
  weights->f0_weight = RequiredFloat(join_function, "unit.f0.sub.f0", found);
  weights->obstruent_f0_weight = RequiredFloat(join_function, "unit.f0.sub.obstruent_f0", found);
  weights->mfc_weight = RequiredFloat(join_function, "unit.mfc.sub.mfc", found);
  weights->obstruent_mfc_weight = RequiredFloat(join_function, "unit.mfc.sub.obstruent_mfc", found);
  weights->duration_scale = RequiredFloat(join_function, "unit.duration.scale", found);
}

bool CostFunctionSetManhattan::Initialize(const TreeMap& params,
                                          const LinguisticAttributes* voice_attributes) {
  attributes = voice_attributes;
  const Val* join_function = params.Find("join_function");
  if (join_function == nullptr || join_function->AsMap() == nullptr) {
    FENRA_LOG_ERROR("Join function details not specified");
    return false;
  }
  bool found = true;
  ReadJoinWeights(*join_function->AsMap(), &join, &found);
  // The method is required: a voice that names none is refused, not taken as Manhattan.
  const Val& method = RequiredParam(params, "target_cost_method", &found);
  if (!found) return false;
  if (method.AsString() == "dunmorr") {
    if (!params.Contains("target_weights")) {
      FENRA_LOG_ERROR("Target weights details not specified");
      return false;
    }
    if (params.Contains("target_function")) {
      FENRA_LOG_WARNING(
          "Dunmorr should not have any target_function defined in the engine config file.");
    }
    return found;
  }
  ReadModelWeights(RequiredMap(params, "target_function.model", &found), *attributes, &found);
  // A switch: any value other than zero reads the unit weights, also one whose low byte is zero.
  const Val* unit_scoring = params.Find("unit_scoring");
  if (unit_scoring != nullptr && unit_scoring->AsBool()) {
    ReadUnitWeights(RequiredMap(params, "target_function.unit", &found), &found);
  }
  return found;
}

void CostFunctionSetManhattan::ReadModelWeights(const TreeMap& model,
                                                const LinguisticAttributes& symbols, bool* found) {
  for (int i = 0; i < kNumFlatFeatures; ++i) {
    flat[i] = RequiredFloat(RequiredMap(model, kFlatFeatures[i].key, found), "scale", found);
  }
  for (int i = 0; i < kNumDistanceMatrices; ++i) {
    const char* key = kMatrixFeatures[i].key;
    matrices[i].Read(RequiredMap(model, key, found), SymbolsOf(symbols, key), found);
  }
  phon_pos.Read(RequiredMap(model, kPhonPosKey, found), found);
}

void CostFunctionSetManhattan::ReadUnitWeights(const TreeMap& weights, bool* found) {
  const auto scale = [&](const char* name) {
    return RequiredFloat(RequiredMap(weights, name, found), "scale", found);
  };
  unit.f0 = scale("f0");
  unit.vowel_f0 = scale("vowel_f0");
  unit.sonorant_f0 = scale("sonorant_f0");
  unit.threshold_df0 = scale("threshold_df0");
  unit.dur = scale("dur");
  unit.vowel_dur = scale("vowel_dur");
  unit.threshold_ddur = scale("threshold_ddur");
}

}  // namespace speech::fenra
