#include "vocalis/synthesis/hmm/setup/model_setup.h"

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/conversion/voice_converter.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/fenra/engine/hmm/synthesizer/hmm_synthesizer_imp"

namespace speech::fenra::hmm {
namespace {

// What a stream's failures are called.
struct StreamMessages {
  ModelType type;
  const char* not_loaded;
  const char* mismatch;
  const char* name;  // In "Could not find <name> for model".
  const char* conversion_failed;
};

constexpr StreamMessages kF0Messages = {kModelLogF0, "log(F0) trees not loaded",
                                        "Mismatching models and trees for LF0", "log F0",
                                        "Failed to initialize F0 PDF!"};
constexpr StreamMessages kSpectrumMessages = {kModelSpectrum, "MCP trees not loaded",
                                              "Mismatching models and trees for MCP", "cepstrum",
                                              "Failed to initialize spectral PDF!"};
constexpr StreamMessages kExcitationMessages = {
    kModelExcitation, "ME trees not loaded", "Mismatching models and trees for ME",
    "mixed excitation", "Failed to initialize mixed excitation PDF!"};

// Fills one stream's densities of every state of `model` from the trees, through the converter.
bool SetupStream(const StreamMessages& stream, const HmmVoice& voice, LabelTreeQuery& trees,
                 VoiceConverter& converter, Model* model) {
  if (!trees.HasTrees(stream.type)) {
    FENRA_LOG_ERROR("%s", stream.not_loaded);
    return false;
  }
  if (trees.NumTrees(stream.type) != model->num_states()) {
    FENRA_LOG_ERROR("%s", stream.mismatch);
    return false;
  }
  const DensityStream* pool = voice.pools().stream(stream.type);
  for (int s = 0; s < model->num_states(); ++s) {
    int index;
    // A leaf beyond the stream's densities (a damaged voice) is refused like a missing leaf,
    // rather than read past the pool's end.
    if (!trees.Find(stream.type, s, &index) || pool == nullptr || !pool->Contains(s, index)) {
      FENRA_LOG_ERROR("Could not find %s for model \"%s\"", stream.name, model->name().c_str());
      return false;
    }
    ModelState& state = model->state(s);
    bool converted;
    switch (stream.type) {
      case kModelLogF0:
        state.lf0_pdf_index = index;
        pool->CopyPdf(s, index, &state.lf0_pdf);
        state.voiced = pool->Voiced(s, index);
        // Only the flexible form keeps a weight; the packed forms keep the flag alone.
        state.voiced_weight =
            voice.storage() == DensityStorage::kStandard ? pool->VoicedWeight(s, index) : 0;
        converted = converter.ConvertF0(index, s, &state.lf0_pdf);
        break;
      case kModelSpectrum:
        state.mcp_pdf_index = index;
        pool->CopyPdf(s, index, &state.mcp_pdf);
        converted = converter.ConvertSpectrum(index, s, &state.mcp_pdf);
        break;
      default:
        state.me_pdf_index = index;
        pool->CopyPdf(s, index, &state.me_pdf);
        converted = converter.ConvertMixedExcitation(index, s, &state.me_pdf);
        break;
    }
    if (!converted) {
      FENRA_LOG_ERROR("%s", stream.conversion_failed);
      return false;
    }
  }
  return true;
}

const TreeMap* UserFeatures(const LinguisticItem& item) {
  const Val* features = item.Find("uf");
  return features == nullptr ? nullptr : features->AsMap();
}

// Fits the durations of every model to `params->total_length_secs`.
bool SetupTotalLength(const HmmVoice& voice, double mean_sum, double variance_sum,
                      SynthesisControlParams* params, ModelList* models) {
  const float target = static_cast<float>(params->sample_rate) * params->total_length_secs /
                       static_cast<float>(params->frame_period);
  if (target < static_cast<float>(models->total_states)) {
    FENRA_LOG_ERROR("Specified utterance length is too short");
    models->Clear();
    return false;
  }
  params->dur_factor = static_cast<float>((target - mean_sum) / variance_sum);
  const DensityStream& durations = *voice.pools().stream(kModelDuration);
  float carry = 0;
  const size_t count = models->models.size();
  for (size_t i = 0; i < count; ++i) {
    Model& model = *models->models[i];
    const bool edge = i == 0 || i + 1 == count;
    if (!model.SetupDuration(durations, model.state(0).dur_pdf_index, nullptr, &carry, edge)) {
      FENRA_LOG_ERROR("Failed to setup duration for model");
      return false;
    }
    models->total_frames += model.total_duration();
  }
  return true;
}

}  // namespace

int MorphMode(const LinguisticItem& item) {
  const Val* morph = item.Find("morph");
  const TreeMap* map = morph == nullptr ? nullptr : morph->AsMap();
  if (map == nullptr) return 0;
  int mode =
      (map->Contains("f0") ? kMorphF0 : 0) | (map->Contains("duration") ? kMorphDuration : 0);
  if (item.name() == "sil") mode &= ~kMorphF0;
  return mode;
}

bool SetupModels(const HmmVoice& voice, SynthesisControlParams* params,
                 const LinguisticUtterance& utterance, const SpeechMorphingTransform* transform,
                 const ModelSetupOptions& options, ModelList* models) {
  VoiceConverter converter(params, transform, &voice.regression_class_mapping());
  if (!converter.Initialize()) {
    LOG(ERROR) << "Error: !(voice_converter.Initialize())";
    return false;
  }
  const LinguisticStream& items = utterance.specifications();
  if (options.custom_models != nullptr &&
      static_cast<int>(options.custom_models->size()) != items.Length()) {
    FENRA_LOG_ERROR("Invalid number of custom models, got %d, expected %d",
                    static_cast<int>(options.custom_models->size()), items.Length());
    return false;
  }
  const bool total_length = params->total_length_secs != 0;
  const DensityStream* durations = voice.pools().stream(kModelDuration);
  const int num_states = voice.pools().num_states();
  LabelTreeQuery trees(voice);
  float carry = 0;  // The rounding remainder, carried through the whole utterance.
  double mean_sum = 0;
  double variance_sum = 0;
  size_t custom_index = 0;

  for (const LinguisticItem* item = items.head(); item != nullptr; item = item->next()) {
    if (!item->Has("hmm_label")) {
      FENRA_LOG_ERROR("HMM model names not present in the utterance");
      return false;
    }
    auto model = std::make_unique<Model>(num_states, params);
    model->set_name(item->GetString("hmm_label"));
    model->set_copycat_mode(options.copycat ? MorphMode(*item) : 0);
    const std::string& label = model->name();

    if (!trees.HasTrees(kModelDuration) || durations == nullptr) {
      FENRA_LOG_ERROR("Duration trees not loaded");
      return false;
    }
    if (!trees.Prepare(label)) {
      LOG(ERROR) << "Error: !(query_engine.Initialize(model_name))";
      return false;
    }
    int duration_index;
    if (!trees.Find(kModelDuration, 0, &duration_index)) {
      FENRA_LOG_ERROR("Could not find duration for model \"%s\"", label.c_str());
      return false;
    }
    const bool edge = item == items.head() || item->next() == nullptr;
    if (!total_length) {
      if (!model->SetupDuration(*durations, duration_index, UserFeatures(*item), &carry, edge)) {
        FENRA_LOG_ERROR("Encountered invalid duration data. Voice may be corrupt");
        return false;
      }
      if (params->sils_duration > 0 && edge) {
        const int frames = static_cast<int>(params->sils_duration * 0.001 *
                                            (params->sample_rate / params->frame_period));
        const TreeMap* features = options.edge_user_features ? UserFeatures(*item) : nullptr;
        if (!model->SetDurations(static_cast<float>(frames), duration_index, features, &carry)) {
          return false;
        }
      }
      models->total_frames += model->total_duration();
    } else {
      for (int s = 0; s < num_states; ++s) {
        // The sums read the density directly: one the pool lacks would be read past its end.
        if (!durations->Contains(s, duration_index)) {
          FENRA_LOG_ERROR("Could not find duration for model \"%s\"", label.c_str());
          return false;
        }
        const MeanVariance pair = durations->Pair(s, duration_index, 0);
        mean_sum += pair.mean;
        variance_sum += pair.variance;
        model->state(s).dur_pdf_index = duration_index;
      }
    }

    if (options.custom_models != nullptr) {
      if (!model->CopyStatesFrom(*(*options.custom_models)[custom_index])) {
        FENRA_LOG_ERROR("Failed to copy custom models");
        return false;
      }
    } else if (!SetupStream(kF0Messages, voice, trees, converter, model.get()) ||
               !SetupStream(kSpectrumMessages, voice, trees, converter, model.get()) ||
               (options.use_mixed_excitation &&
                !SetupStream(kExcitationMessages, voice, trees, converter, model.get()))) {
      return false;
    }
    models->models.push_back(std::move(model));
    models->total_states += num_states;
    ++custom_index;
  }
  return !total_length || SetupTotalLength(voice, mean_sum, variance_sum, params, models);
}

LabelTreeQuery::LabelTreeQuery(const HmmVoice& voice) : voice_(voice) {
  if (voice.compact_trees() != nullptr) {
    compact_query_ = std::make_unique<TrieSpecQuery>(&voice.compact_trees()->query_data());
  }
}

bool LabelTreeQuery::Prepare(const std::string& label) {
  label_ = label;
  return compact_query_ == nullptr || compact_query_->Prepare(label);
}

bool LabelTreeQuery::HasTrees(ModelType type) const { return NumTrees(type) > 0; }

int LabelTreeQuery::NumTrees(ModelType type) const {
  if (const RegularDecisionTreeRegistry* regular = voice_.regular_trees()) {
    const RegularDecisionTreeSet* set = regular->Find(type);
    return set == nullptr ? 0 : static_cast<int>(set->trees.size());
  }
  if (const CompactDecisionTreeRegistry* compact = voice_.compact_trees()) {
    const CompactDecisionTreeSet* set = compact->Find(type);
    return set == nullptr ? 0 : static_cast<int>(set->size());
  }
  return 0;
}

bool LabelTreeQuery::Find(ModelType type, int state, int* pdf_index) {
  int number;
  if (const RegularDecisionTreeRegistry* regular = voice_.regular_trees()) {
    const RegularDecisionTreeSet* set = regular->Find(type);
    if (set == nullptr || !EvaluateTree(*set, label_, state, &number)) return false;
  } else {
    const CompactDecisionTreeRegistry* compact = voice_.compact_trees();
    const CompactDecisionTreeSet* set = compact == nullptr ? nullptr : compact->Find(type);
    uint16_t leaf;
    if (set == nullptr || !compact->Query(*set, state, *compact_query_, &leaf)) return false;
    number = leaf;
  }
  *pdf_index = number - 1;  // Leaves count densities from 1.
  return true;
}

void WriteSegmentTimes(const ModelList& models, const SynthesisControlParams& params,
                       LinguisticUtterance* utterance) {
  float t = 0;
  LinguisticItem* item = utterance->specifications().head();
  for (size_t i = 0; i < models.models.size() && item != nullptr; ++i, item = item->next()) {
    item->features().SetFloat("start", t);
    const float end =
        t + static_cast<float>(models.models[i]->total_duration() * params.frame_period) /
                static_cast<float>(params.sample_rate);
    item->features().SetFloat("end", end);
    if (!params.phone_units) {
      item->features().SetFloat("mid", static_cast<float>(t + (double{end} - t) * 0.5));
    }
    t = end;
  }
  if (params.phone_units) {
    CopyPhoneEnds(utterance);
  } else {
    CopyDiphoneEnds(utterance);
  }
}

}  // namespace speech::fenra::hmm
