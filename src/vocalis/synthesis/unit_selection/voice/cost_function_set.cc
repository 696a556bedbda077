#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"

#include <cstring>
#include <limits>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/voice/fast_records.h"

namespace speech::fenra {
namespace {

constexpr char kDefaultKey[] = "default";

float RequiredFloat(const TreeMap& map, std::string_view path, bool* well_formed) {
  return RequiredParam(map, path, well_formed).AsFloat();
}

void ComplainAboutNonMap(std::string_view key, bool* well_formed) {
  FENRA_LOG_ERROR("Feature '%s' is not a map!", std::string(key).c_str());
  if (well_formed != nullptr) *well_formed = false;
}

// Null for a section of another kind, which is reported once, where it stands.
const TreeMap* RequiredMap(const TreeMap& map, std::string_view path, bool* well_formed) {
  const Val& value = RequiredParam(map, path, well_formed);
  if (value.AsMap() == nullptr && value.type() != Val::TYPE_UNSET) {
    ComplainAboutNonMap(path.substr(path.rfind('.') + 1), well_formed);
  }
  return value.AsMap();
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

const Val& RequiredParam(const TreeMap& params, std::string_view path, bool* well_formed) {
  static const Val* const kUnset = new Val;
  const TreeMap* map = &params;
  for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.')) {
    const std::string_view head = path.substr(0, dot);
    map = map->Get(head).AsMap();
    if (map == nullptr) {
      ComplainAboutNonMap(head, well_formed);
      return *kUnset;
    }
    path.remove_prefix(dot + 1);
  }
  return map->Get(path);
}

int ModelFeatureIndex(const char* key) {
  for (int i = 0; i < kNumModelFeatures; ++i) {
    if (std::strcmp(kModelFeatures[i].key, key) == 0) return i;
  }
  FENRA_LOG_FATAL("No model feature '%s'", key);
  return 0;
}

void FeatureDistanceMatrix::Read(const TreeMap& feature, const BidirectionalMap<short>& symbols,
                                 bool* well_formed) {
  scale_ = RequiredFloat(feature, "scale", well_formed);
  const TreeMap* sub = RequiredMap(feature, "sub", well_formed);
  if (sub == nullptr) return;
  const TreeMap& cells = *sub;
  if (const Val* value = cells.Find(kDefaultKey)) default_ = value->AsFloat();
  // The symbol count as the stored tables count it.
  size_ = static_cast<uint16_t>(symbols.size());
  cells_.assign(static_cast<size_t>(size_) * size_, default_);
  for (const auto& [key, value] : cells) {
    if (key == kDefaultKey) continue;
    const size_t split = key.find('_');
    const short target = symbols.Lookup(key.substr(0, split));
    const short candidate = symbols.Lookup(split == std::string::npos ? "" : key.substr(split + 1));
    // An unknown symbol has been reported; its cell does not exist.
    if (target < 0 || candidate < 0 || target >= size_ || candidate >= size_) continue;
    cells_[static_cast<size_t>(target) * size_ + candidate] = value.AsFloat();
  }
}

void PhonPosPatternTable::Read(const TreeMap& feature, bool* well_formed) {
  scale_ = RequiredFloat(feature, "scale", well_formed);
  entries_.clear();
  const TreeMap* patterns = RequiredMap(feature, "sub", well_formed);
  if (patterns == nullptr) return;
  for (const auto& [key, value] : *patterns) {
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

const JoinWeightKey kJoinWeightKeys[kNumJoinWeights] = {
    {"join_add", &JoinWeights::join_add},
    {"unit.f0.scale", &JoinWeights::f0_scale},
    {"unit.mfc.scale", &JoinWeights::mfc_scale},
    {"unit.htkz.scale", &JoinWeights::htkz_scale},
    {"unit.f0.sub.f0", &JoinWeights::f0_weight},
    {"unit.f0.sub.obstruent_f0", &JoinWeights::obstruent_f0_weight},
    {"unit.mfc.sub.mfc", &JoinWeights::mfc_weight},
    {"unit.mfc.sub.obstruent_mfc", &JoinWeights::obstruent_mfc_weight},
    {"unit.duration.scale", &JoinWeights::duration_scale},
};

const UnitWeightKey kUnitWeightKeys[kNumUnitWeights] = {
    {"f0", &UnitWeights::f0},
    {"vowel_f0", &UnitWeights::vowel_f0},
    {"sonorant_f0", &UnitWeights::sonorant_f0},
    {"threshold_df0", &UnitWeights::threshold_df0},
    {"dur", &UnitWeights::dur},
    {"vowel_dur", &UnitWeights::vowel_dur},
    {"threshold_ddur", &UnitWeights::threshold_ddur},
};

void ReadJoinWeights(const TreeMap& join_function, JoinWeights* weights, bool* well_formed) {
  for (const auto& [path, weight] : kJoinWeightKeys) {
    weights->*weight = RequiredFloat(join_function, path, well_formed);
  }
}

bool CostFunctionSetManhattan::Initialize(const TreeMap& params,
                                          const LinguisticAttributes* voice_attributes) {
  attributes = voice_attributes;
  const Val* join_function = params.Find("join_function");
  // One that holds no map has no weights to read either, and is refused the same way.
  if (join_function == nullptr || join_function->AsMap() == nullptr) {
    FENRA_LOG_ERROR("Join function details not specified");
    return false;
  }
  bool well_formed = true;
  ReadJoinWeights(*join_function->AsMap(), &join, &well_formed);
  if (!well_formed) return false;
  // No default: a voice that names no method is not taken as Manhattan.
  if (params.Get("target_cost_method").AsString() == "dunmorr") {
    if (!params.Contains("target_weights")) {
      FENRA_LOG_ERROR("Target weights details not specified");
      return false;
    }
    if (params.Contains("target_function")) {
      FENRA_LOG_WARNING(
          "Dunmorr should not have any target_function defined in the engine config file.");
    }
    return true;
  }
  const TreeMap* model = RequiredMap(params, "target_function.model", &well_formed);
  if (model == nullptr) return false;
  ReadModelWeights(*model, *attributes, &well_formed);
  // A switch: any value other than zero reads the unit weights, also one whose low byte is zero
  // (256, say). Read by its low byte alone, as a stored flag byte would be, such a set switch
  // would count as off.
  const Val* unit_scoring = params.Find("unit_scoring");
  if (unit_scoring != nullptr && unit_scoring->AsBool()) {
    const TreeMap* unit_weights = RequiredMap(params, "target_function.unit", &well_formed);
    if (unit_weights == nullptr) return false;
    ReadUnitWeights(*unit_weights, &well_formed);
  }
  return well_formed;
}

void CostFunctionSetManhattan::ReadModelWeights(const TreeMap& model,
                                                const LinguisticAttributes& symbols,
                                                bool* well_formed) {
  for (int i = 0; i < kNumFlatFeatures; ++i) {
    if (const TreeMap* feature = RequiredMap(model, kFlatFeatures[i].key, well_formed)) {
      flat[i] = RequiredFloat(*feature, "scale", well_formed);
    }
  }
  for (int i = 0; i < kNumDistanceMatrices; ++i) {
    const char* key = kMatrixFeatures[i].key;
    if (const TreeMap* feature = RequiredMap(model, key, well_formed)) {
      matrices[i].Read(*feature, SymbolsOf(symbols, key), well_formed);
    }
  }
  if (const TreeMap* feature = RequiredMap(model, kPhonPosKey, well_formed)) {
    phon_pos.Read(*feature, well_formed);
  }
}

void CostFunctionSetManhattan::ReadUnitWeights(const TreeMap& weights, bool* well_formed) {
  for (const auto& [name, weight] : kUnitWeightKeys) {
    if (const TreeMap* feature = RequiredMap(weights, name, well_formed)) {
      unit.*weight = RequiredFloat(*feature, "scale", well_formed);
    }
  }
}

}  // namespace speech::fenra
