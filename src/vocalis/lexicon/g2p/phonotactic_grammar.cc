#include "vocalis/lexicon/g2p/phonotactic_grammar.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/optimize/minimize.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/vector_fst.h"

namespace speech::tts {

using nlp_fst::StdArc;
using nlp_fst::TropicalWeight;

namespace {

constexpr float kDelta = 1.0f / 1024;

}  // namespace

bool PhonotacticGrammarCompiler::Compile() {
  // The grammar replaces the output's content in the end anyway; starting from no states only
  // numbers the states of construction from 0.
  output_.DeleteStates();
  output_.SetInputSymbols(&phonemes_);
  output_.SetOutputSymbols(&phonemes_);
  const PhonemeSet vowels = phonology_.GetVowels();

  const Block main = AddBlock();
  AddClusters(main);
  AddVowelArcs(vowels, main.nucleus_start, main.nucleus_end, main.onset_start, main.coda_start,
               main.coda_end);
  const StateId word_end = main.exit;
  AddEpsilonArc(main.entry, main.onset_start);
  AddEpsilonArc(main.onset_end, main.nucleus_start);
  AddEpsilonArc(main.entry, main.nucleus_start);
  AddEpsilonArc(main.nucleus_end, word_end);
  AddEpsilonArc(main.nucleus_end, main.coda_start);
  AddEpsilonArc(main.coda_end, word_end);
  AddEpsilonArc(main.coda_end, main.entry);
  AddEpsilonArc(main.nucleus_end, main.entry);
  AddEpsilonArc(main.entry, word_end);

  // Only a flag that the definitions carry counts, whatever its default.
  const PhonologyDefinitions& definitions = phonology_.GetDefinitions();
  const bool stress_required = definitions.has_single_primary_stress_required() &&
                               definitions.single_primary_stress_required();
  const PhonemeSet primary = phonology_.GetVowelsWithStress(kPrimaryStress);
  if (stress_required &&
      !std::includes(primary.begin(), primary.end(), vowels.begin(), vowels.end())) {
    PhonemeSet unstressable;
    std::set_difference(vowels.begin(), vowels.end(), primary.begin(), primary.end(),
                        std::inserter(unstressable, unstressable.end()));
    // A vowel of primary stress leads into the main block; any other keeps the word here.
    const Block before = AddBlock();
    AddClusters(before);
    AddVowelArcs(primary, before.nucleus_start, main.nucleus_end, main.onset_start, main.coda_start,
                 main.coda_end);
    AddVowelArcs(unstressable, before.nucleus_start, before.nucleus_end, before.onset_start,
                 before.coda_start, before.coda_end);
    AddEpsilonArc(before.entry, before.onset_start);
    AddEpsilonArc(before.onset_end, before.nucleus_start);
    AddEpsilonArc(before.entry, before.nucleus_start);
    AddEpsilonArc(before.nucleus_end, before.exit);
    AddEpsilonArc(before.nucleus_end, before.coda_start);
    AddEpsilonArc(before.coda_end, before.exit);
    AddEpsilonArc(before.exit, before.onset_start);
    AddEpsilonArc(before.exit, before.nucleus_start);
    AddEpsilonArc(before.entry, word_end);
    output_.SetStart(before.entry);
  } else {
    output_.SetStart(main.entry);
  }
  output_.SetFinal(word_end, TropicalWeight::One());
  Optimize();
  return true;
}

PhonotacticGrammarCompiler::Block PhonotacticGrammarCompiler::AddBlock() {
  Block block;
  for (StateId* state : {&block.entry, &block.onset_start, &block.onset_end, &block.nucleus_start,
                         &block.nucleus_end, &block.coda_start, &block.coda_end, &block.exit}) {
    *state = output_.AddState();
  }
  return block;
}

void PhonotacticGrammarCompiler::AddClusters(const Block& block) {
  const PhonologyDefinitions& definitions = phonology_.GetDefinitions();
  AddClusterArcs(definitions.onset(), block.onset_start, block.onset_end);
  AddClusterArcs(definitions.foreign_onset(), block.onset_start, block.onset_end);
  AddClusterArcs(definitions.coda(), block.coda_start, block.coda_end);
  AddClusterArcs(definitions.foreign_coda(), block.coda_start, block.coda_end);
}

// Determinising treats epsilon as a label of its own, since the grammar is an acceptor.
void PhonotacticGrammarCompiler::Optimize() {
  nlp_fst::StdVectorFst result;
  nlp_fst::DeterminizeOptions options;
  options.delta = kDelta;
  nlp_fst::Determinize(output_, &result, options);
  nlp_fst::Minimize(&result, nullptr, kDelta);
  nlp_fst::RmEpsilon(&result, /*connect=*/true, TropicalWeight::Zero(), nlp_fst::kNoStateId,
                     kDelta);
  nlp_fst::SortArcsByLabel(&result, nlp_fst::ArcOrder::kByInput);
  output_ = result;
}

void PhonotacticGrammarCompiler::AddClusterArcs(
    const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters, StateId from,
    StateId to) {
  for (const ConsonantCluster& cluster : clusters) {
    StateId current = from;
    for (int position = 0; position < cluster.group_size(); ++position) {
      const StateId next = position + 1 == cluster.group_size() ? to : output_.AddState();
      for (const std::string& phoneme : SplitAtSpaces(cluster.group(position))) {
        AddPhonemeArc(phoneme, current, next);
      }
      current = next;
    }
  }
}

void PhonotacticGrammarCompiler::AddEpsilonArc(StateId from, StateId to) {
  output_.AddArc(from, StdArc(nlp_fst::kEpsilon, nlp_fst::kEpsilon, TropicalWeight::One(), to));
}

void PhonotacticGrammarCompiler::AddPhonemeArc(const std::string& phoneme, StateId from,
                                               StateId to) {
  const int64_t label = phonemes_.Find(phoneme);
  if (label == nlp_fst::kNoSymbol) {
    LOG_IF(WARNING, !phonology_.IsArchiphoneme(phoneme))
        << "Missing symbol for phoneme: " << phoneme;
    return;
  }
  output_.AddArc(from, StdArc(label, label, TropicalWeight::One(), to));
}

void PhonotacticGrammarCompiler::AddRestrictedVowelArcs(const std::string& vowel,
                                                        const PhonemeSet& codas, StateId from,
                                                        StateId target, bool keep_listed) {
  const StateId restricted = output_.AddState();
  AddPhonemeArc(vowel, from, restricted);
  // The arcs of `target` as they stand now: those that come later are not copied.
  for (const StdArc& arc : nlp_fst::CopyArcs(output_, target)) {
    if ((codas.count(phonemes_.Find(arc.ilabel)) > 0) == keep_listed) {
      output_.AddArc(restricted, arc);
    }
  }
}

void PhonotacticGrammarCompiler::AddVowelArcs(const PhonemeSet& vowels, StateId from,
                                              StateId open_target, StateId first_target,
                                              StateId second_target, StateId extra_target) {
  for (const std::string& vowel : vowels) {
    const PhonemeSet permitted = phonology_.GetPermittedCodasAcrossBoundary(vowel);
    const PhonemeSet banned = phonology_.GetBannedCodasAcrossBoundary(vowel);
    if (!permitted.empty()) {
      AddRestrictedVowelArcs(vowel, permitted, from, first_target, true);
      AddRestrictedVowelArcs(vowel, permitted, from, second_target, true);
    } else if (phonology_.IsClosedSyllableVowel(vowel)) {
      if (banned.empty()) {
        AddPhonemeArc(vowel, from, first_target);
        AddPhonemeArc(vowel, from, second_target);
      } else {
        AddRestrictedVowelArcs(vowel, banned, from, first_target, false);
        AddRestrictedVowelArcs(vowel, banned, from, second_target, false);
      }
    } else if (banned.empty()) {
      AddPhonemeArc(vowel, from, open_target);
    } else {
      AddRestrictedVowelArcs(vowel, banned, from, first_target, false);
      AddRestrictedVowelArcs(vowel, banned, from, second_target, false);
      AddPhonemeArc(vowel, from, extra_target);
    }
  }
}

}  // namespace speech::tts
