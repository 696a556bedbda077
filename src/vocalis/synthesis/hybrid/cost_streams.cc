#include "vocalis/synthesis/hybrid/cost_streams.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/params/resource_reference_params.pb.h"
#include "vocalis/schemas/pipeline/params.pb.h"
#include "vocalis/synthesis/hybrid/unit_search.h"
#include "vocalis/synthesis/unit_selection/cost/manhattan_target_cost.h"

namespace speech::tts {
namespace {

int NBest(const fenra::TreeMap& config) {
  const fenra::Val* n_best = config.Find("n_best");
  return n_best != nullptr ? static_cast<int>(n_best->AsInt()) : 1;
}

}  // namespace

sarno::Res Fenra1UnitSelectionStage::Init(const sarno::Params& params) {
  const ResourceReferenceParams& references = params.GetExtension(ResourceReferenceParams::id);
  sarno::ResourceManager* manager = resource_manager();
  if (manager == nullptr) return sarno::Res(sarno::kStatusInvalidArgument, "No resource manager");
  RETURN_IF_FAILED(manager->GetResource(references.treemap_config_ref(), &treemap_config_));
  RETURN_IF_FAILED(manager->GetResource(references.fenra1_usel_voice_ref(), &voice_resource_));
  config_ = &treemap_config_->config;
  // The diagnostics flag goes into the stage's own copy of the voice's params: written into the
  // shared ones, one session's diagnostics would be written for every session of the voice.
  if (params.GetExtension(SessionParams::id).generate_diagnostics()) {
    diagnostics_config_ = treemap_config_->config;
    diagnostics_config_.SetBool("diag", true);
    config_ = &diagnostics_config_;
  }
  return sarno::Res();
}

std::unique_ptr<Fenra1ControllerEvent> Fenra1TargetCostBase::Process(
    const Fenra1ControllerEvent& input) {
  // An event made without its linguistic utterance has nothing to score.
  if (input.utterance == nullptr) {
    FENRA_LOG_ERROR("No linguistic utterance");
    return nullptr;
  }
  voice().PrepareTargets(input.utterance.get(), attributes());
  if (!ScoreTargets(input.utterance.get())) return nullptr;
  return std::make_unique<Fenra1ControllerEvent>(input);
}

// The scores and search records are cleared whether or not the search found a path. A search
// that found none fails the request here, rather than passing on an utterance whose wave stage
// would have no units to play.
std::unique_ptr<Fenra1ControllerEvent> Fenra1JoinCostBase::Process(
    const Fenra1ControllerEvent& input) {
  // An event made without its linguistic utterance has nothing to search.
  if (input.utterance == nullptr) {
    FENRA_LOG_ERROR("No linguistic utterance");
    return nullptr;
  }
  const bool found = Search(NBest(config()), input.utterance.get());
  fenra::UnitSelectionVoice::ReleaseTargets(input.utterance.get());
  if (!found) {
    FENRA_LOG_ERROR("The unit search found no path");
    return nullptr;
  }
  return std::make_unique<Fenra1ControllerEvent>(input);
}

bool Fenra1ManhattanDTargetCost::ScoreTargets(fenra::LinguisticUtterance* utterance) {
  const fenra::ManhattanTargetCostD cost(voice(), config());
  // A target whose base type the voice lacks it mutes, and the event goes on to the search. It
  // fails, and the request with it, only for a voice that is not loaded in the layout it scores,
  // whose records it would read out of bounds. Params without "target_distance_scale" or a
  // target without a "name" end the process with the map's missing-key line.
  if (dynamic_cast<const fenra::DIUnitSelectionVoice*>(&voice()) != nullptr) {
    return cost.ComputeDI(utterance);
  }
  return cost.ComputeD(utterance);
}

bool Fenra1DunmorrTargetCost::ScoreTargets(fenra::LinguisticUtterance*) {
  FENRA_LOG_ERROR("The unit-selection voice carries no dunmorr data to score targets with");
  return false;
}

bool Fenra1JoinCostD::Search(int n_best, fenra::LinguisticUtterance* utterance) {
  return fenra::RunSearchD(config(), voice(), n_best, utterance);
}

bool Fenra1JoinCostDI::Search(int n_best, fenra::LinguisticUtterance* utterance) {
  return fenra::RunSearchDI(config(), voice(), n_best, utterance);
}

REGISTER_CLASS(Fenra1ManhattanDTargetCost);
REGISTER_CLASS(Fenra1DunmorrTargetCost);
REGISTER_CLASS(Fenra1JoinCostD);
REGISTER_CLASS(Fenra1JoinCostDI);

}  // namespace speech::tts
