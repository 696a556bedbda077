// LMGE refinement of one utterance (the "tamsel" hybrid): the HMM densities that generated its
// spectrum and aperiodicities are moved towards natural tracks that come with the utterance, and
// the parameters generated again, for a number of iterations:
//
//   copy the generated streams into tracks; weigh the natural frames by the units' joins; align
//   the natural tracks with the generated ones in time; gather the weighted errors over the voiced
//   frames; move the densities; generate again.
//
// Configured by the voice params' "lmge" map: "s_l", "s_m", "s_u" (the weights), "iterations"
// (3), "use_join_cost", "cepstral_warping" ("time" aligns), "swop_frame_shift" (samples at the
// params' "engine_sample_rate"). The natural tracks are the utterance's "lmge" "spectrum" and
// "me", with static and dynamic channels.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/lmge/lmge_updater.h"
#include "vocalis/synthesis/hmm/lmge/lmge_weight_function.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

class LmgeRefiner {
 public:
  // `params` must hold "lmge", with "s_l", "s_m" and "s_u", and the utterance's features "lmge"
  // with "spectrum" and "me": a missing one ends the process. All must outlive the refiner.
  LmgeRefiner(const TreeMap* params, const LinguisticUtterance* utterance, bool diphone);

  // The generated frames' densities, filled by the caller in frame order.
  LmgeEntries& entries() { return entries_; }

  // The streams to refine; `excitation` is null when the aperiodicities were not generated (the
  // plain pulses read none), and then only the spectrum is refined.
  bool Initialize(MlParameterStream* spectrum, MlParameterStream* excitation);

  // Runs the iterations over the models' densities, regenerating both streams each time.
  // `diagnostics` gets per spectral dimension and iteration the mean error of all iterations so
  // far. False, after an ERROR line, on the first step that fails.
  bool Apply(const BitVector& voiced, ModelList* models,
             std::vector<std::vector<float>>* diagnostics);

 private:
  void CopyStreamsToTracks();
  bool Align();
  bool RegenerateStreams(const BitVector& voiced);

  const TreeMap* params_;
  const TreeMap* options_;
  const LinguisticUtterance* utterance_;
  std::map<std::string, const Track*> natural_;
  LmgeTracks tracks_;
  std::vector<double> weights_;
  std::unique_ptr<LmgeWeightFunction> weight_function_;
  bool diphone_;
  int iterations_ = 3;
  LmgeStreams streams_;
  float frame_shift_ = 0;  // Seconds.
  int natural_frames_ = 0;
  LmgeEntries entries_;
};

}  // namespace speech::fenra::hmm
