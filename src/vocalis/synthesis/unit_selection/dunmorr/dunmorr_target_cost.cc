#include "vocalis/synthesis/unit_selection/dunmorr/dunmorr_target_cost.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/cost/scores.h"
#include "vocalis/synthesis/unit_selection/dunmorr/intrusive_heap.h"
#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"

namespace speech::fenra {
namespace {

constexpr const char* kStreamNames[kNumDunmorrStreams] = {"track_mfc", "track_me", "track_f0",
                                                          "track_dur", "track_supra_segmental_f0"};
constexpr int kStreamSlots[kNumDunmorrStreams] = {1, 2, 3, 0, 4};

// Heap nodes come from a pool that fits this many candidates before it grows.
constexpr size_t kInitialPoolSize = 2000;

// A required map of the params: its absence is fatal, as for every required key.
const TreeMap& RequiredMap(const TreeMap& params, std::string_view key) {
  const TreeMap* map = params.Get(key).AsMap();
  if (map == nullptr) FENRA_LOG_FATAL("Feature '%s' is not a map!", std::string(key).c_str());
  return *map;
}

}  // namespace

const char* DunmorrStreamName(int stream) {
  return stream >= 0 && stream < kNumDunmorrStreams ? kStreamNames[stream] : nullptr;
}

int DunmorrStreamSlot(int stream) {
  return stream >= 0 && stream < kNumDunmorrStreams ? kStreamSlots[stream] : -1;
}

float PdfDistanceTable::Distance(int a, int b) const {
  if (a < 0 || b < 0 || a >= count || b >= count) return -1.0f;
  int64_t at;
  if (!packed) {
    at = int64_t{a} * stride + b;
  } else if (a == b) {
    at = diagonal_index;
  } else {
    if (a > b) std::swap(a, b);
    at = b + int64_t{a} * (count - 2) - int64_t{a} * (a - 1) / 2 - 1;
  }
  return at >= 0 && at < static_cast<int64_t>(values.size()) ? values[at] : -1.0f;
}

bool DunmorrTargetCost::NodeBefore::operator()(const Node& a, const Node& b) const {
  if (a.total != b.total) return a.total < b.total;
  if (a.count != b.count) return a.count < b.count;
  return a.index < b.index;
}

DunmorrTargetCost::DunmorrTargetCost(const DIUnitSelectionVoice& voice, const DunmorrData& data,
                                     const TreeMap& params)
    : voice_(voice), data_(data), params_(params), fallback_(&params), pool_(kInitialPoolSize) {
  if (voice.NumBasetypes() > 0) default_basetype_ = voice.basetype(0).name();
  // Without a sample rate the frame length is unknown: it stays 0 rather than dividing by zero,
  // so every model duration comes out 0 and is refused where it is used.
  if (data.model_set.sample_rate > 0) {
    frame_seconds_ = static_cast<float>(data.model_set.frame_period) /
                     static_cast<float>(data.model_set.sample_rate);
  }
  fallback_active_ = fallback_.Init() && fallback_.is_diphone();
  tables_.assign(static_cast<size_t>(kNumDunmorrStreams) * std::max(data.model_set.num_states, 0),
                 nullptr);
  for (const auto& [key, table] : data.distances) {
    const auto [stream, state] = key;
    if (stream >= 0 && stream < kNumDunmorrStreams && state >= 0 &&
        state < data.model_set.num_states) {
      tables_[static_cast<size_t>(stream) * data.model_set.num_states + state] = &table;
    }
  }
  has_supra_segmental_ = std::find(data.streams.begin(), data.streams.end(),
                                   kTrackSupraSegmentalF0) != data.streams.end();

  if (const Val* units = params.Find("num_search_units")) config_.max_units = units->AsInt();
  ReadScoring(RequiredMap(params, "dunmorr"));
  const Val* weights = RequiredMap(params, "target_weights").Find("stream_weights");
  if (weights != nullptr && weights->AsMap() != nullptr) {
    for (const int stream : data.streams) {
      const char* name = DunmorrStreamName(stream);
      if (name != nullptr) config_.weights[stream] = weights->AsMap()->Get(name).AsFloat();
    }
  }
}

void DunmorrTargetCost::ReadScoring(const TreeMap& dunmorr) {
  config_.distance_type = static_cast<int>(dunmorr.Get("model_score_type").AsInt());
  config_.use_prosody_for_silences = dunmorr.Get("use_prosody_for_silences").AsBool();
  if (const Val* cost = dunmorr.Find("triphone_mismatch_cost")) {
    config_.triphone_mismatch_cost = cost->AsFloat();
  }
  if (const Val* pruning = dunmorr.Find("model_pruning"); pruning != nullptr && pruning->AsMap()) {
    const TreeMap& limits = *pruning->AsMap();
    config_.pruning = true;
    config_.max_score = limits.Get("max_score").AsFloat();
    config_.min_units = limits.Get("min_units").AsInt();
    config_.max_units = limits.Get("max_units").AsInt();
  }
}

bool DunmorrTargetCost::Flag(const char* key) const {
  const Val* value = params_.Find(key);
  return value != nullptr && value->AsBool();
}

const BaseType* DunmorrTargetCost::ChooseCandidates(const std::string& name,
                                                    const BaseType* fallback) const {
  if (const BaseType* own = voice_.FindBasetype(name)) return own;
  const bool quiet = Flag("suppress_missing_basetype_warning");
  std::vector<std::string> alternatives;
  if (fallback_active_ && fallback_.GetFallbacks(name, &alternatives)) {
    for (const std::string& alternative : alternatives) {
      if (const BaseType* found = voice_.FindBasetype(alternative)) {
        if (!quiet) {
          FENRA_LOG_WARNING("Basetype not found '%s', using fallback '%s'", name.c_str(),
                            alternative.c_str());
        }
        return found;
      }
    }
  } else if (fallback_active_) {
    if (!quiet) FENRA_LOG_WARNING("Basetype not found '%s', no fallback found.", name.c_str());
    return fallback;
  }
  if (!quiet) FENRA_LOG_WARNING("Basetype not found '%s', fallback disabled.", name.c_str());
  return fallback;
}

bool DunmorrTargetCost::Compute(LinguisticUtterance* utterance) {
  if (!params_.Contains("unit_type")) {
    FENRA_LOG_ERROR("No unit_type in params");
    return false;
  }
  const BaseType* defaults = voice_.FindBasetype(default_basetype_);
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    if (!item->Has("hmm_label")) {
      FENRA_LOG_ERROR("HMM specification is missing");
      return false;
    }
    const std::string name = item->HasName() ? item->name() : "";
    const BaseType* candidates = ChooseCandidates(name, defaults);
    item->features().SetVal(kUnitScoresKey, ScoresValue({}));
    item->features().SetVal(kModelScoresKey, ScoresValue({}));
    // A voice without base types has no default to fall back on: the item is left with its
    // empty lists, as one without candidates, rather than scored against nothing.
    if (candidates == nullptr) {
      FENRA_LOG_ERROR("No base type to score '%s' with", name.c_str());
      continue;
    }
    ScoreItem(item, *candidates);
  }
  return true;
}

void DunmorrTargetCost::ScoreItem(LinguisticItem* item, const BaseType& candidates) {
  const int num_states = data_.model_set.num_states;
  const std::string& label = item->GetString("hmm_label");
  std::vector<int> targets(static_cast<size_t>(num_states) * kNumDunmorrStreams, -1);
  for (const int stream : data_.streams) {
    const int slot = DunmorrStreamSlot(stream);
    std::string supra;
    if (stream == kTrackSupraSegmentalF0 && has_supra_segmental_) {
      if (const Val* text = item->Find("supra_segmental_syllable_label")) supra = text->AsString();
    }
    const std::string& source = stream == kTrackSupraSegmentalF0 ? supra : label;
    for (int s = 0; s < num_states; ++s) {
      const int pdf = slot >= 0 ? data_.model_set.LookupPdf(source, slot, s) : -1;
      if (pdf < 0) {
        FENRA_LOG_ERROR("Pdf lookup failure");
        return;
      }
      targets[static_cast<size_t>(s) * kNumDunmorrStreams + stream] = pdf;
    }
  }
  if (config_.use_prosody_for_silences && !SilenceDuration(item, label)) {
    FENRA_LOG_ERROR("Failed to manipulate prosody");
    return;
  }
  SelectBest(item, candidates, targets);
  if (Flag("unit_scoring")) {
    FENRA_LOG_ERROR("Unit scoring is not supported");
    return;
  }
  if (const Val* scale = params_.Find("target_distance_scale")) {
    Scores scores = ReadScores(item->features().Get(kModelScoresKey));
    for (Score& score : scores) score.score *= scale->AsFloat();
    item->features().SetVal(kModelScoresKey, ScoresValue(scores));
  }
}

void DunmorrTargetCost::SelectBest(LinguisticItem* item, const BaseType& candidates,
                                   const std::vector<int>& targets) {
  const int num_states = data_.model_set.num_states;
  const size_t n = candidates.models.size();
  const bool diag = Flag("diag");
  std::vector<TreeMap> diagnostics(diag ? n : 0);
  if (pool_.size() < n) pool_.resize(5 * n / 4);
  IntrusiveHeap<Node, NodeBefore> heap;
  for (size_t j = 0; j < n; ++j) {
    Node& node = pool_[j];
    node = Node();
    node.index = static_cast<int32_t>(j);
    node.model_id = candidates.models[j];
    // The model list comes from the voice file; an id past the voice's models would be read out
    // of bounds, so the item is left without scores.
    if (node.model_id < 0 || node.model_id >= voice_.NumModels()) {
      FENRA_LOG_ERROR("Model %d of base type '%s' is not in the voice", node.model_id,
                      candidates.name().c_str());
      return;
    }
    node.model = &voice_.model(node.model_id);
    const auto pdfs = data_.model_pdfs.find(node.model_id);
    if (pdfs == data_.model_pdfs.end()) {
      // Nothing is listed: the search reports the item as one without candidates.
      FENRA_LOG_ERROR("Cannot find packed HMM model");
      heap.Clear();
      return;
    }
    node.pdfs = &pdfs->second;
    if (diag) node.diagnostics = &diagnostics[j];
    heap.Push(&node);
  }

  const std::string basetype = data_.basetype_weighting ? candidates.name() : "";
  const uint64_t min_units = static_cast<uint64_t>(config_.pruning ? config_.min_units : 0);
  const uint64_t max_units = static_cast<uint64_t>(config_.max_units);
  const float mismatch = config_.triphone_mismatch_cost;
  Scores scores;
  std::vector<const Node*> listed;
  uint64_t covered = 0;
  bool cut = false;
  while (!heap.empty()) {
    Node* v = heap.Top();
    if (v->count == num_states) {
      heap.Remove(v);
      scores.push_back({v->model_id, v->total});
      listed.push_back(v);
      covered += v->model->num_unit_ids;
      if ((config_.pruning && covered > min_units && v->total > config_.max_score) ||
          (covered > max_units && v->total > 0)) {
        cut = true;
        break;
      }
      continue;
    }
    const float score = ModelScore(basetype, targets, v->diagnostics, v->count, *v->pdfs);
    if (score < 0) {
      // A state that cannot be costed would count as a gain: the candidate is dropped.
      heap.Remove(v);
      continue;
    }
    v->total += score;
    if (v->count == num_states - 1) {
      float added = 0.0f;
      if (mismatch != 0 && !ContextMatches(item->features(), *v->model, voice_.diphone_units(),
                                           voice_.attributes().phone_mapping())) {
        v->total += mismatch;
        added = mismatch;
      }
      if (v->diagnostics != nullptr) v->diagnostics->SetFloat("triphone_mismatch_cost", added);
    }
    ++v->count;
    heap.Adjust(v);
  }
  heap.Clear();
  item->features().SetVal(kModelScoresKey, ScoresValue(scores));
  if (cut) item->features().SetInt(kModelCutoffKey, static_cast<int64_t>(scores.size()));
  if (diag) {
    // In the order of "model_scores", so that each record explains the score beside it. A list
    // in candidate order with the ranked scores written over it would pair one candidate's
    // costs with another model's id, and the readers of these records (the search diagnostics,
    // dynamic weighting) find a model's record by its id.
    ScoreRecords records;
    for (size_t l = 0; l < listed.size(); ++l) {
      ScoreRecord record;
      record.costs = diagnostics[listed[l]->index];
      record.model_scale_factor = 1.0f;
      record.score = scores[l].score;
      record.id = scores[l].id;
      records.push_back(std::move(record));
    }
    item->features().SetVal(kModelScoresDiagKey, ScoreRecordsValue(records));
  }
}

float DunmorrTargetCost::ModelScore(const std::string& basetype, const std::vector<int>& targets,
                                    TreeMap* diagnostics, int state,
                                    const std::vector<int32_t>& pdfs) const {
  int type = config_.distance_type;
  if (type < 0 || type > 3) {
    FENRA_LOG_ERROR("Incorrect similarity type %d", type);
    type = 4;
  }
  const bool symmetric = type <= 2;
  float d = 0.0f;
  if (!basetype.empty()) {
    const auto weights = data_.basetype_weights.find(basetype);
    if (weights == data_.basetype_weights.end()) {
      FENRA_LOG_ERROR("Unknown base unit '%s'", basetype.c_str());
      d = -1.0f;
    } else if (state >= static_cast<int>(weights->second.size())) {
      FENRA_LOG_ERROR("Incorrect state id %d (>%d)", state,
                      static_cast<int>(weights->second.size()) - 1);
      d = -1.0f;
    } else {
      d = weights->second[state];
    }
  }
  const int num_states = data_.model_set.num_states;
  float total = 0.0f;
  for (const int stream : data_.streams) {
    const int slot = DunmorrStreamSlot(stream);
    const int64_t at = slot < 0 ? -1 : int64_t{data_.slot_position[slot]} * num_states + state;
    if (slot < 0) FENRA_LOG_ERROR("Unknown stream name");
    if (at < 0 || at >= static_cast<int64_t>(pdfs.size())) {
      FENRA_LOG_ERROR("Pdf lookup failure");
      return -1.0f;
    }
    const int candidate = pdfs[at];
    const int target = targets[static_cast<size_t>(state) * kNumDunmorrStreams + stream];
    const PdfDistanceTable* table = tables_[static_cast<size_t>(stream) * num_states + state];
    float value = -1.0f;
    if (table != nullptr) {
      value = table->Distance(candidate, target);
      if (!symmetric && value >= 0) {
        const float back = table->Distance(target, candidate);
        value = back < 0 ? -1.0f : value + back;
      }
    }
    if (value < 0) {
      FENRA_LOG_ERROR("failed to lookup KL PDF score");
      return -1.0f;
    }
    const float weight = config_.weights[stream];
    const float weighted = !basetype.empty() && stream != kTrackDuration
                               ? value * weight / (1.0f - d)
                               : value * weight;
    total += weighted;
    if (diagnostics != nullptr) {
      const char* name = DunmorrStreamName(stream);
      const Val* sum = diagnostics->Find(name);
      diagnostics->SetFloat(name, (sum != nullptr ? sum->AsFloat() : 0.0f) + weighted);
    }
  }
  return total;
}

bool DunmorrTargetCost::ContextMatches(const TreeMap& features, const DModel& model, bool diphone,
                                       const BidirectionalMap<short>& phones) {
  const Val* mf = features.Find("mf");
  if (mf == nullptr || mf->AsMap() == nullptr) return false;
  const Val* next = mf->AsMap()->Find(diphone ? "right+segment+next+name" : "segment+next+name");
  const Val* prev = mf->AsMap()->Find(diphone ? "left+segment+prev+name" : "segment+prev+name");
  if (next == nullptr || prev == nullptr) return false;
  static const int kRight = ModelFeatureIndex("right+segment+next+name");
  static const int kLeft = ModelFeatureIndex("left+segment+prev+name");
  const short next_id = phones.Lookup(next->AsString());
  const short prev_id = phones.Lookup(prev->AsString());
  return next_id >= 0 && prev_id >= 0 && static_cast<uint8_t>(next_id) == model.features[kRight] &&
         static_cast<uint8_t>(prev_id) == model.features[kLeft];
}

float DunmorrTargetCost::ModelDuration(const std::string& label) const {
  if (!data_.model_set.duration_leaf || data_.model_set.duration_pdfs.empty()) {
    FENRA_LOG_ERROR("Duration trees not loaded");
    return -1.0f;
  }
  const int leaf = data_.model_set.duration_leaf(label);
  // A leaf outside the duration pdfs, or one with fewer pdfs than states, is as good as none:
  // reading it would go past the data.
  if (leaf <= 0 || leaf > static_cast<int>(data_.model_set.duration_pdfs.size()) ||
      static_cast<int>(data_.model_set.duration_pdfs[leaf - 1].size()) <
          data_.model_set.num_states) {
    FENRA_LOG_ERROR("Could not find duration for model \"%s\"", label.c_str());
    return -1.0f;
  }
  const std::vector<DurationPdf>& states = data_.model_set.duration_pdfs[leaf - 1];
  // Each state lasts its mean in whole frames, the rounding carried over to the next state.
  float carry = 0.0f;
  int64_t frames = 0;
  for (int s = 0; s < data_.model_set.num_states; ++s) {
    const DurationPdf& pdf = states[s];
    const double rounded = std::floor(double{pdf.mean} + carry + 0.5);
    if (pdf.mean < 0) {
      FENRA_LOG_ERROR(
          "Invalid duration PDF dur_estimate: pdf_id: %d state: %d final dur: %d (mean: %f var: "
          "%f)",
          leaf - 1, s, static_cast<int>(std::max(rounded, 1.0)), pdf.mean,
          std::clamp(pdf.variance, 0.01f, 10.0f));
      FENRA_LOG_ERROR("Encountered invalid duration data. Voice may be corrupt");
      return -1.0f;
    }
    const int64_t duration = static_cast<int64_t>(std::max(rounded, 1.0));
    frames += duration;
    carry = carry - static_cast<float>(duration) + pdf.mean;
  }
  return static_cast<float>(frames) * frame_seconds_;
}

bool DunmorrTargetCost::SilenceDuration(LinguisticItem* item, const std::string& label) const {
  LinguisticItem* word = item->parent() != nullptr && item->parent()->parent() != nullptr
                             ? item->parent()->parent()->parent()
                             : nullptr;
  if (word == nullptr) {
    FENRA_LOG_ERROR("No word in specification");
    return false;
  }
  const Val* voicemod = word->Find("voicemod");
  if (voicemod != nullptr && voicemod->AsMap() != nullptr &&
      voicemod->AsMap()->Contains("model_dur_mean")) {
    FENRA_LOG_WARNING("voicemod.model_dur_mean is not overwriten");
    return true;
  }
  if (label.find("__sil+") == std::string::npos) return true;
  const float first = ModelDuration(label);
  if (first <= 0) {
    FENRA_LOG_ERROR("Invalid duration for model name \"%s\"", label.c_str());
    return false;
  }
  const LinguisticItem* next = item->next();
  if (next == nullptr) return true;
  const std::string word_name = word->HasName() ? word->name() : "";
  if (word_name != "sil") {
    FENRA_LOG_ERROR("sil expected in word name, found \"%s\"", word_name.c_str());
    return false;
  }
  const Val* next_label = next->Find("hmm_label");
  const std::string second_label = next_label != nullptr ? next_label->AsString() : "";
  const float second = ModelDuration(second_label);
  if (second <= 0) {
    FENRA_LOG_ERROR("Invalid duration for model name \"%s\"", second_label.c_str());
    return false;
  }
  word->features()
      .GetOrCreateSubMap("voicemod")
      ->SetVal("model_dur_mean", Val(std::vector<float>{(first + second) * 1000.0f, 1.0f}));
  return true;
}

}  // namespace speech::fenra
