#include "vocalis/synthesis/hmm/lmge/lmge_updater.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"

namespace speech::fenra::hmm {
namespace {

const Track* Find(const LmgeTracks& tracks, const char* name) {
  const auto found = tracks.find(name);
  return found != tracks.end() ? found->second.get() : nullptr;
}

// The state's density of the stream that an aligned track refines, and its index.
Pdf* DensityOf(const std::string& name, ModelState* state, int* index) {
  if (name == kSpectrumAligned) {
    *index = state->mcp_pdf_index;
    return &state->mcp_pdf;
  }
  if (name == kExcitationAligned) {
    *index = state->me_pdf_index;
    return &state->me_pdf;
  }
  FENRA_LOG_ERROR("Unknown stream name \"%s\"", name.c_str());
  return nullptr;
}

}  // namespace

int LmgeUpdater::Channels(const std::string& name) const {
  return tracks_->at(name)->num_channels();
}

bool LmgeUpdater::Accumulate(const LmgeEntries& entries) {
  const Track* spectrum = Find(*tracks_, kSpectrumStream);
  const Track* spectrum_natural = Find(*tracks_, kSpectrumAligned);
  const auto spectrum_entries = entries.find(kSpectrumStream);
  if (spectrum == nullptr || spectrum_natural == nullptr || spectrum_entries == entries.end()) {
    return false;
  }
  // Only the frames that every track and entry list has: a list or track shorter than the spectrum
  // pair would otherwise be read past its end.
  size_t frames = std::min({static_cast<size_t>(spectrum->num_frames()),
                            static_cast<size_t>(spectrum_natural->num_frames()),
                            spectrum_entries->second.size()});
  const Track* excitation = nullptr;
  const Track* excitation_natural = nullptr;
  const std::vector<LmgeFrameEntry>* excitation_entries = nullptr;
  // A voice without mixed excitation has no such stream: its empty track is not walked, which
  // would read frames it does not have.
  if (RefinesExcitation()) {
    excitation = Find(*tracks_, kExcitationStream);
    excitation_natural = Find(*tracks_, kExcitationAligned);
    const auto found = entries.find(kExcitationStream);
    if (excitation == nullptr || excitation_natural == nullptr || found == entries.end()) {
      return false;
    }
    excitation_entries = &found->second;
    frames = std::min({frames, static_cast<size_t>(excitation->num_frames()),
                       static_cast<size_t>(excitation_natural->num_frames()),
                       excitation_entries->size()});
  }
  for (size_t t = 0; t < frames; ++t) {
    AccumulateFrame(kSpectrumAligned, spectrum_entries->second[t], *spectrum, *spectrum_natural,
                    static_cast<int>(t));
    if (excitation_entries != nullptr) {
      AccumulateFrame(kExcitationAligned, (*excitation_entries)[t], *excitation,
                      *excitation_natural, static_cast<int>(t));
    }
  }
  return true;
}

bool LmgeUpdater::RefinesExcitation() const {
  return streams_->find(kExcitationStream) != streams_->end();
}

void LmgeUpdater::AccumulateFrame(const std::string& name, const LmgeFrameEntry& entry,
                                  const Track& generated, const Track& natural, int t) {
  // Only the channels both tracks have, and the density's mean has, are compared: a natural
  // track with fewer channels than the generated one is not read past its rows.
  const int dims = std::min(generated.num_channels(), natural.num_channels());
  std::vector<double>& errors = error_sum_[name][entry.state][entry.distribution];
  std::vector<double>& cross = cross_sum_[name][entry.state][entry.distribution];
  if (errors.empty()) {
    errors.assign(dims, 0);
    cross.assign(dims, 0);
  }
  ++count_[name][entry.state][entry.distribution];
  if (!voiced_->Get(t)) return;  // An unvoiced frame only dilutes the update.
  const std::vector<double>& w = weight_function_->weights();
  // The weights are double, and so is 1 - w: each product below rounds once, in double. The
  // weights cover every aligned frame; a frame past them would count with no weight.
  const double weight = t < static_cast<int>(w.size()) ? 1 - w[t] : 0.0;
  const int usable =
      std::min({dims, static_cast<int>(errors.size()), static_cast<int>(entry.mean.size())});
  for (int d = 0; d < usable; ++d) {
    const float diff = generated.Value(t, d) - natural.Value(t, d);
    errors[d] += diff * weight;
    cross[d] += diff * weight * static_cast<float>(entry.mean[d] - natural.Value(t, d));
  }
}

void LmgeUpdater::UpdateState(const std::string& name, int position, Pdf* pdf, int index) {
  const auto counts = count_[name][position].find(index);
  if (counts == count_[name][position].end() || counts->second == 0) return;
  const double n = counts->second;
  const std::vector<double>& errors = error_sum_[name][position][index];
  const std::vector<double>& cross = cross_sum_[name][position][index];
  // A density or a sum narrower than the track (a voice whose densities do not match its natural
  // tracks) is moved only where it has values, rather than written past its end.
  const size_t dims = std::min({static_cast<size_t>(Channels(name)), pdf->size(), errors.size()});
  for (size_t d = 0; d < dims; ++d) {
    MeanVariance& pair = (*pdf)[d];
    pair.mean -= static_cast<float>(errors[d] / n);
    // variance * exp(variance * cross / n), through the guarded reciprocals.
    pair.variance = SafeReciprocal(std::exp(std::log(SafeReciprocal(pair.variance)) -
                                            static_cast<float>(pair.variance * cross[d] / n)));
  }
}

bool LmgeUpdater::Update(ModelList* models) {
  std::vector<const char*> names = {kSpectrumAligned};
  if (RefinesExcitation()) names.push_back(kExcitationAligned);
  for (auto& model : models->models) {
    for (int j = 0; j < model->num_states(); ++j) {
      for (const char* name : names) {
        int index;
        Pdf* pdf = DensityOf(name, &model->state(j), &index);
        if (pdf == nullptr) return false;
        UpdateState(name, j, pdf, index);
      }
    }
  }
  for (const char* name : names) {
    if (!Refill(name, models)) return false;
  }
  return true;
}

bool LmgeUpdater::Refill(const std::string& name, ModelList* models) {
  const auto stream = streams_->find(name.substr(0, name.find('_')));
  if (stream == streams_->end()) {
    FENRA_LOG_ERROR("Unknown stream name \"%s\"", name.c_str());
    return false;
  }
  MlParameterStream& target = *stream->second;
  // The stream is filled only within its own frames and values, and from the values a density
  // has: models whose durations add up to more frames than the stream holds, or a track wider
  // than the stream's vectors, would otherwise write past the stream's arrays.
  const int channels = std::min(Channels(name), target.vector_length);
  int row = 0;
  for (auto& model : models->models) {
    for (int s = 0; s < model->num_states(); ++s) {
      const ModelState& state = model->state(s);
      int index;
      const Pdf* pdf = DensityOf(name, &model->state(s), &index);
      if (pdf == nullptr) return false;
      for (uint32_t i = 0; i < state.duration && row < target.frames; ++i, ++row) {
        for (int d = 0; d < channels && d < static_cast<int>(pdf->size()); ++d) {
          target.mean[row * target.vector_length + d] = (*pdf)[d].mean;
          target.ivar[row * target.vector_length + d] = SafeReciprocal((*pdf)[d].variance);
        }
      }
    }
  }
  return true;
}

}  // namespace speech::fenra::hmm
