#include "vocalis/synthesis/hmm/lmge/lmge_refiner.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/alignment/track_alignment.h"

namespace speech::fenra::hmm {
namespace {

const Track* NaturalTrack(const TreeMap& features, const char* name) {
  return static_cast<const Track*>(features.Get(name).AsPointer());
}

// The state positions and densities in order, so that the averages do not depend on hashing.
std::map<std::pair<int, int>, const std::vector<double>*> Ordered(
    const PerDensity<std::vector<double>>& sums) {
  std::map<std::pair<int, int>, const std::vector<double>*> ordered;
  for (const auto& [state, densities] : sums) {
    for (const auto& [density, values] : densities) ordered[{state, density}] = &values;
  }
  return ordered;
}

}  // namespace

LmgeRefiner::LmgeRefiner(const TreeMap* params, const LinguisticUtterance* utterance, bool diphone)
    : params_(params),
      options_(params->Get("lmge").AsMap()),
      utterance_(utterance),
      diphone_(diphone) {
  const TreeMap& natural = *utterance->features().Get("lmge").AsMap();
  natural_[kSpectrumStream] = NaturalTrack(natural, kSpectrumStream);
  natural_[kExcitationStream] = NaturalTrack(natural, kExcitationStream);
  for (const char* key : {"s_l", "s_m", "s_u"}) weights_.push_back(options_->Get(key).AsFloat());
  if (const Val* iterations = options_->Find("iterations")) iterations_ = iterations->AsInt();
}

bool LmgeRefiner::Initialize(MlParameterStream* spectrum, MlParameterStream* excitation) {
  streams_[kSpectrumStream] = spectrum;
  if (excitation != nullptr) streams_[kExcitationStream] = excitation;
  weight_function_ = std::make_unique<LmgeWeightFunction>(weights_, diphone_);
  const Track* natural_spectrum = natural_[kSpectrumStream];
  natural_frames_ = natural_spectrum != nullptr ? natural_spectrum->num_frames() : 0;
  frame_shift_ = static_cast<float>(options_->Get("swop_frame_shift").AsInt()) /
                 static_cast<float>(params_->Get("engine_sample_rate").AsInt());
  return true;
}

void LmgeRefiner::CopyStreamsToTracks() {
  for (const auto& [name, stream] : streams_) {
    std::unique_ptr<Track>& track = tracks_[name];
    if (track == nullptr) track = std::make_unique<Track>();
    track->Resize(stream->frames, stream->static_dim);
    for (int t = 0; t < stream->frames; ++t) {
      for (int d = 0; d < stream->static_dim; ++d) track->Value(t, d) = stream->par_at(t, d);
    }
  }
}

bool LmgeRefiner::Align() {
  const Val* warping = options_->Find("cepstral_warping");
  if (warping == nullptr || warping->type() != Val::TYPE_STRING || warping->AsString() != "time") {
    return true;
  }
  Track& generated = *tracks_[kSpectrumStream];
  AppendDynamicFeatures(&generated);
  const Track* natural = natural_[kSpectrumStream];
  auto aligned = std::make_unique<Track>();
  std::vector<unsigned> path;
  // The natural track brings its dynamics: it must be as wide as the generated one with them.
  if (natural == nullptr || natural->num_channels() != generated.num_channels() ||
      !DynamicTimeWarping(generated, *natural, aligned.get(), &path) ||
      !weight_function_->SetPath(path)) {
    FENRA_LOG_ERROR("Error aligning sequences for LMGE");
    return false;
  }
  tracks_[kSpectrumAligned] = std::move(aligned);
  std::vector<std::string> others;
  for (const auto& [name, track] : tracks_) {
    if (name.find("natural") == std::string::npos && name != kSpectrumStream)
      others.push_back(name);
  }
  for (const std::string& name : others) {
    const Track* source = natural_[name];
    auto copy = std::make_unique<Track>(source != nullptr ? *source : Track());
    // A path that reaches past this natural track (shorter than the spectrum's) is refused
    // rather than read beyond the track's end.
    for (unsigned frame : path) {
      if (frame >= static_cast<unsigned>(copy->num_frames())) {
        FENRA_LOG_ERROR("Error aligning sequences for LMGE");
        return false;
      }
    }
    AppendDynamicFeatures(tracks_[name].get());
    SelectRows(path, copy.get());
    tracks_[name + "_natural_align"] = std::move(copy);
  }
  return true;
}

bool LmgeRefiner::RegenerateStreams(const BitVector& voiced) {
  if (!streams_[kSpectrumStream]->GenerateParameters(true, false, &voiced)) return false;
  const auto excitation = streams_.find(kExcitationStream);
  return excitation == streams_.end() || excitation->second->GenerateParameters(false, false);
}

bool LmgeRefiner::Apply(const BitVector& voiced, ModelList* models,
                        std::vector<std::vector<float>>* diagnostics) {
  std::vector<PerDensity<std::vector<double>>> results(std::max(iterations_, 0));
  const Val* join_cost = options_->Find("use_join_cost");
  const bool use_join_cost = join_cost != nullptr && join_cost->AsBool();
  for (int i = 0; i < iterations_; ++i) {
    FENRA_LOG_INFO("LMGE iteration %d", i + 1);
    FENRA_LOG_INFO("Moving data into tracks");
    CopyStreamsToTracks();
    FENRA_LOG_INFO("Building weight function");
    if (!weight_function_->Build(natural_frames_, frame_shift_, use_join_cost,
                                 utterance_->specifications().head())) {
      FENRA_LOG_ERROR("Failed to process LMGE weight function");
      return false;
    }
    if (options_->Contains("cepstral_warping")) {
      FENRA_LOG_INFO("Aligning sequences");
      if (!Align()) return false;
    }
    FENRA_LOG_INFO("Applying LMGE algorithm");
    LmgeUpdater updater(&voiced, &tracks_, &streams_, weight_function_.get());
    if (!updater.Accumulate(entries_)) {
      FENRA_LOG_ERROR("Failed to initialise LMGE");
      return false;
    }
    if (!updater.Update(models)) {
      FENRA_LOG_ERROR("Failed to apply LMGE algorithm");
      return false;
    }
    FENRA_LOG_INFO("Update stream sequence");
    if (!RegenerateStreams(voiced)) {
      FENRA_LOG_ERROR("Parameter generation during LMGE failed");
      return false;
    }
    results[i] = updater.error_sums(kSpectrumAligned);
  }
  // Each iteration's average takes in the statistics of the iterations before it. Every state
  // position that has statistics counts, also where the positions seen are not 0 to n - 1, so
  // that no density's statistics drop out of the averages.
  const int dims = streams_[kSpectrumStream]->vector_length;
  diagnostics->assign(dims, std::vector<float>(results.size(), 0));
  for (int d = 0; d < dims; ++d) {
    float sum = 0;
    int count = 0;
    for (size_t j = 0; j < results.size(); ++j) {
      for (const auto& [key, values] : Ordered(results[j])) {
        // Sums narrower than the stream's vectors have nothing for this dimension.
        if (d >= static_cast<int>(values->size())) continue;
        sum = static_cast<float>(double{sum} + (*values)[d]);
        ++count;
      }
      // Before any statistics the average is 0 rather than 0 / 0.
      (*diagnostics)[d][j] = count > 0 ? sum / count : 0.0f;
    }
  }
  return true;
}

}  // namespace speech::fenra::hmm
