// One LMGE iteration's statistics and update: per state position and density, the weighted error
// of the generated parameters against the aligned natural ones over the voiced frames, and its
// correlation with the density's distance from them. The densities' means then move by the mean
// error, their variances by the correlation, and the streams are filled again from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/generation/ml_parameter_stream.h"
#include "vocalis/synthesis/hmm/lmge/lmge_weight_function.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra::hmm {

// The aligned natural tracks, and the generated streams they refine.
inline constexpr char kSpectrumStream[] = "spectrum";
inline constexpr char kExcitationStream[] = "me";
inline constexpr char kSpectrumAligned[] = "spectrum_natural_align";
inline constexpr char kExcitationAligned[] = "me_natural_align";

// One generated frame of one stream: where its density came from, and its means. It carries no
// name: the name would always be empty, and the refinement never looks one up.
struct LmgeFrameEntry {
  int state = 0;         // Within its model.
  int distribution = 0;  // The state's density for the stream.
  std::vector<double> mean;
};

using LmgeTracks = std::map<std::string, std::unique_ptr<Track>>;
using LmgeStreams = std::map<std::string, MlParameterStream*>;
using LmgeEntries = std::map<std::string, std::vector<LmgeFrameEntry>>;

// State position -> density -> per dimension.
template <typename Value>
using PerDensity = std::unordered_map<int, std::unordered_map<int, Value>>;

class LmgeUpdater {
 public:
  // All must outlive the updater.
  LmgeUpdater(const BitVector* voiced, const LmgeTracks* tracks, const LmgeStreams* streams,
              const LmgeWeightFunction* weight_function)
      : voiced_(voiced), tracks_(tracks), streams_(streams), weight_function_(weight_function) {}

  // Gathers the statistics of the streams frame by frame: the spectrum, and the aperiodicities
  // when they are refined too (`streams` has "me"). False when a generated or aligned track, or
  // the entries of a refined stream, are missing.
  bool Accumulate(const LmgeEntries& entries);

  // Moves the models' densities and fills the refined streams from them. False, after an ERROR
  // line, for a track without its stream.
  bool Update(ModelList* models);

  // The error sums of an aligned track; empty when it had no frames.
  PerDensity<std::vector<double>> error_sums(const std::string& name) const {
    const auto found = error_sum_.find(name);
    return found != error_sum_.end() ? found->second : PerDensity<std::vector<double>>();
  }

 private:
  void AccumulateFrame(const std::string& name, const LmgeFrameEntry& entry, const Track& generated,
                       const Track& natural, int t);
  void UpdateState(const std::string& name, int position, Pdf* pdf, int index);
  bool Refill(const std::string& name, ModelList* models);
  int Channels(const std::string& name) const;
  bool RefinesExcitation() const;

  const BitVector* voiced_;
  const LmgeTracks* tracks_;
  const LmgeStreams* streams_;
  const LmgeWeightFunction* weight_function_;
  std::map<std::string, PerDensity<std::vector<double>>> error_sum_;
  std::map<std::string, PerDensity<std::vector<double>>> cross_sum_;
  std::map<std::string, PerDensity<unsigned>> count_;
};

}  // namespace speech::fenra::hmm
