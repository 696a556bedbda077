#include "vocalis/synthesis/hybrid/unit_search.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/search/unit_selection_search.h"

namespace speech::fenra {
namespace {

bool IsTrue(const TreeMap& params, const char* key) {
  const Val* value = params.Find(key);
  return value != nullptr && value->AsBool();
}

bool PruningOn(const TreeMap& params) {
  if (params.Find("file_pruning") != nullptr) return IsTrue(params, "file_pruning");
  return IsTrue(params, "unit_pruning");
}

template <typename Traits>
bool Search(const char* layout, const TreeMap& params, const UnitSelectionVoice& voice, int n_best,
            LinguisticUtterance* utterance) {
  const auto* fast = dynamic_cast<const SpecializedUnitSelectionVoice<Traits>*>(&voice);
  if (fast == nullptr) {
    FENRA_LOG_ERROR("The unit-selection voice is not of the %s layout", layout);
    return false;
  }
  // The search reads "unit_type": a voice that does not say whether its units are phones or
  // diphones ends the process there.
  UnitSelectionSearch<Traits> search(*fast, params);
  if (n_best >= 2) {
    const Val* algorithm = params.Find("nbest_algorithm");
    if (algorithm != nullptr && algorithm->AsString() == "distinct") {
      return search.DistinctNBestSearchLattice(utterance, n_best);
    }
    return search.NBestSearchLattice(utterance, n_best);
  }
  const Val* npass = params.Find("npass");
  if (npass != nullptr && npass->AsMap() != nullptr) {
    const Val* passes = npass->AsMap()->Find("nr_passes");
    if (passes != nullptr && passes->AsInt() >= 2) {
      return search.MultiPassSearchLattice(utterance, *npass->AsMap());
    }
  }
  if (IsTrue(params, "dynamic_weighting")) return search.DynamicWeightingSearchLattice(utterance);
  if (PruningOn(params)) return search.PruningSearchLattice(utterance);
  return search.SearchLattice(utterance, -1);
}

}  // namespace

bool RunSearchD(const TreeMap& params, const UnitSelectionVoice& voice, int n_best,
                LinguisticUtterance* utterance) {
  return Search<DVoiceTraits>("D", params, voice, n_best, utterance);
}

bool RunSearchDI(const TreeMap& params, const UnitSelectionVoice& voice, int n_best,
                 LinguisticUtterance* utterance) {
  return Search<ParameterizedDIVoiceTraits<kNumMfcc>>("DI", params, voice, n_best, utterance);
}

bool RunSearch(const std::string& cost_function_set, const TreeMap& params,
               const UnitSelectionVoice& voice, int n_best, LinguisticUtterance* utterance) {
  if (cost_function_set == "D") return RunSearchD(params, voice, n_best, utterance);
  if (cost_function_set == "DI") return RunSearchDI(params, voice, n_best, utterance);
  FENRA_LOG_ERROR("Unknown synthesis method: %s", cost_function_set.c_str());
  return false;
}

}  // namespace speech::fenra
