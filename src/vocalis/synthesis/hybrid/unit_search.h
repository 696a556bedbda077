// Runs the unit search over an utterance whose targets a target cost has scored, with the search
// that the configuration chooses:
//
//   n_best below 2:  "npass"."nr_passes" 2 or more     the multi-pass search with "npass"
//                    else "dynamic_weighting" true      the dynamic-weighting search
//                    else pruning on ("file_pruning",   the pruning search
//                      or without it "unit_pruning")
//                    else                               the 1-best search
//   n_best 2 or more: "nbest_algorithm" "distinct"      the distinct n-best search
//                    else                               the n-best search
//
// The search is the one of the voice's own layout. False, after an ERROR line, when the set names
// another layout than the voice has, or when the search fails: then no path may be played.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

bool RunSearchD(const TreeMap& params, const UnitSelectionVoice& voice, int n_best,
                LinguisticUtterance* utterance);
bool RunSearchDI(const TreeMap& params, const UnitSelectionVoice& voice, int n_best,
                 LinguisticUtterance* utterance);
// By the cost function set's name, "D" or "DI"; another name fails with
// "Unknown synthesis method: <name>".
bool RunSearch(const std::string& cost_function_set, const TreeMap& params,
               const UnitSelectionVoice& voice, int n_best, LinguisticUtterance* utterance);

}  // namespace speech::fenra
