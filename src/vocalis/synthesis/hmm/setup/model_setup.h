// Turns an utterance's specification items into the models of one synthesis: per item the model
// that its context label ("hmm_label") reaches in the voice's decision trees, with the duration of
// each state in frames and the densities of its F0, spectrum and, when the excitation uses it,
// mixed-excitation streams, each passed through the request's voice conversion. Both HMM
// synthesizers set up their models here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/models/model.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/hmm/trees/spec_query.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

struct ModelSetupOptions {
  // Look up the mixed-excitation stream as well.
  bool use_mixed_excitation = false;
  // Take each item's copy mode from its "morph" map (see MorphMode); otherwise durations are
  // never copied from the utterance.
  bool copycat = false;
  // One model per specification item whose densities replace the trees' choice; the durations
  // are still the voice's.
  const std::vector<std::unique_ptr<Model>>* custom_models = nullptr;
  // Let the first and last items' "uf" map reach the `sils_duration` rescaling as well, so that a
  // copied duration outlasts it; otherwise `sils_duration` always holds there.
  bool edge_user_features = false;
};

// Which prosody of an item is copied rather than predicted: bit 1 its F0, bit 2 its duration,
// as its "morph" map names them ("f0", "duration"). A silence ("sil") never copies its F0.
enum MorphBits : int { kMorphF0 = 1, kMorphDuration = 2 };
int MorphMode(const LinguisticItem& item);

// Appends one model per specification item to `models` and counts their states and frames.
//
// Durations: each state's duration density, stretched by `params->dur_factor` (or an item's
// "uf" "duration_factor"), rounded with the remainder carried from state to state and model to
// model. The first and last items are never stretched and, with `sils_duration`, last that many
// milliseconds. With `total_length_secs` the stretch is instead solved so that the whole
// utterance lasts that long, and written back to `params->dur_factor`.
//
// False, after an ERROR line, on an item without a label, a stream without trees, a label that
// reaches no density, or a conversion that fails; the models appended so far stay in the list,
// except when the requested length is too short for the states, which empties it. The models
// point at `params`, which must outlive them.
bool SetupModels(const HmmVoice& voice, SynthesisControlParams* params,
                 const LinguisticUtterance& utterance, const SpeechMorphingTransform* transform,
                 const ModelSetupOptions& options, ModelList* models);

// Each specification item's "start" and "end" and, for diphone units, "mid" (seconds) from its
// model's frames, one item after the other from 0; then the phonemes' "end" from them.
void WriteSegmentTimes(const ModelList& models, const SynthesisControlParams& params,
                       LinguisticUtterance* utterance);

// The voice's trees asked about one label at a time, whether they are text or compact trees.
class LabelTreeQuery {
 public:
  explicit LabelTreeQuery(const HmmVoice& voice);

  // Prepares the questions of the compact trees for `label`. False when they cannot be.
  bool Prepare(const std::string& label);

  bool HasTrees(ModelType type) const;
  // The number of trees of the stream: one per emitting state (the durations have one).
  int NumTrees(ModelType type) const;
  // The density index, from 0, that the tree of `state` gives the prepared label; false when
  // the stream has no such tree or the label reaches no leaf.
  bool Find(ModelType type, int state, int* pdf_index);

 private:
  const HmmVoice& voice_;
  std::string label_;
  std::unique_ptr<TrieSpecQuery> compact_query_;
};

}  // namespace speech::fenra::hmm
