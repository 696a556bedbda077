// The stages of the split unit-selection pipeline between "Fenra1FillSpecificationStream" and
// "Fenra1WaveGenStream", each taking and giving a Fenra1ControllerEvent that shares its linguistic
// utterance:
//
//   "Fenra1ManhattanDTargetCost"  gives every target its target record and scores the voice's
//                                 models against it ("model_scores", "model_cutoff", ...);
//   "Fenra1DunmorrTargetCost"     would score by HMM state distributions, which need dunmorr data
//                                 that no voice of this system carries: it fails every request;
//   "Fenra1JoinCostD",            search the scored lattice of a D or DI voice, leave the chosen
//   "Fenra1JoinCostDI"            units on the targets ("path_0" ...) and clear the scores.
//
// All read the voice's configuration (treemap_config_ref) and the unit-selection voice
// (fenra1_usel_voice_ref). With the session's diagnostics a stage reads a copy of the
// configuration with "diag" set; the shared configuration is never written. A stage that cannot do
// its work fails the request, so that no utterance goes on without the units it needs.
#pragma once

#include <memory>

#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"
#include "vocalis/synthesis/hybrid/specification_stages.h"

namespace speech::tts {

// What every stage of the split pipeline shares: its resources and its Init. The target-cost and
// join-cost stages below each add their own per-utterance procedure.
class Fenra1UnitSelectionStage
    : public ProtoInputStream<Fenra1ControllerEvent, Fenra1ControllerEvent> {
 public:
  Fenra1UnitSelectionStage() { process_mode_ = true; }
  sarno::Res Init(const sarno::Params& params) override;

 protected:
  const fenra::TreeMap& config() const { return *config_; }
  const fenra::LinguisticAttributes& attributes() const { return treemap_config_->attributes; }
  const fenra::UnitSelectionVoice& voice() const { return *voice_resource_->voice; }

 private:
  const TreeMapConfigResource* treemap_config_ = nullptr;
  const Fenra1UnitSelectionVoiceResource* voice_resource_ = nullptr;
  const fenra::TreeMap* config_ = nullptr;
  fenra::TreeMap diagnostics_config_;  // The configuration with "diag", when asked for.
};

// Prepares every target's record ("fast_mf"), then scores the voice's models against it.
class Fenra1TargetCostBase : public Fenra1UnitSelectionStage {
 protected:
  // Runs the stage's target cost over the prepared utterance; false, after an ERROR line, fails
  // the request.
  virtual bool ScoreTargets(fenra::LinguisticUtterance* utterance) = 0;

 private:
  std::unique_ptr<Fenra1ControllerEvent> Process(const Fenra1ControllerEvent& input) override;
};

// Searches the scored lattice with "n_best" (1 when absent), then clears the scores and the
// search's working features from every target.
class Fenra1JoinCostBase : public Fenra1UnitSelectionStage {
 protected:
  // Runs the stage's search; false when it found no path.
  virtual bool Search(int n_best, fenra::LinguisticUtterance* utterance) = 0;

 private:
  std::unique_ptr<Fenra1ControllerEvent> Process(const Fenra1ControllerEvent& input) override;
};

class Fenra1ManhattanDTargetCost : public Fenra1TargetCostBase {
 protected:
  bool ScoreTargets(fenra::LinguisticUtterance* utterance) override;
};

class Fenra1DunmorrTargetCost : public Fenra1TargetCostBase {
 protected:
  bool ScoreTargets(fenra::LinguisticUtterance* utterance) override;
};

class Fenra1JoinCostD : public Fenra1JoinCostBase {
 protected:
  bool Search(int n_best, fenra::LinguisticUtterance* utterance) override;
};

class Fenra1JoinCostDI : public Fenra1JoinCostBase {
 protected:
  bool Search(int n_best, fenra::LinguisticUtterance* utterance) override;
};

}  // namespace speech::tts
