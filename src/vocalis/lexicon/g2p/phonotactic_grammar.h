// The phonotactic grammar: an acceptor of the phoneme sequences that a language allows. A word is
// a run of syllables, each an optional onset cluster, a vowel and an optional coda cluster, where a
// vowel's rhymes may restrict what follows it. When the language requires one, every word must also
// hold a vowel that can carry primary stress.
//
// Grapheme-to-phoneme decoding composes its model with the grammar, so that only pronunciations
// that the language allows survive.
#pragma once

#include <string>

#include "vocalis/fst/mutable_fst.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {

class PhonotacticGrammarCompiler {
 public:
  using StateId = nlp_fst::StateId;

  // Borrows all three; the grammar replaces what `output` held.
  PhonotacticGrammarCompiler(const Phonology* phonology, const nlp_fst::SymbolTable* phonemes,
                             nlp_fst::StdMutableFst* output)
      : phonology_(*phonology), phonemes_(*phonemes), output_(*output) {}

  // Leaves the grammar determinised, minimal, without epsilons and sorted by input label, with the
  // phoneme table on both sides. A phoneme that the table lacks is left out, with a warning unless
  // it is an archiphoneme. Always true.
  bool Compile();

  // The building steps. Every arc has the same label on both sides and weight One.

  // One chain of new states from `from` to `to` for each cluster; the phonemes of one position of a
  // cluster are alternatives.
  void AddClusterArcs(const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters,
                      StateId from, StateId to);
  void AddEpsilonArc(StateId from, StateId to);
  void AddPhonemeArc(const std::string& phoneme, StateId from, StateId to);

  // The vowel into a new state, which continues as `target` does now, but only with the arcs whose
  // phonemes are in `codas` (`keep_listed`) or only with the others.
  void AddRestrictedVowelArcs(const std::string& vowel, const PhonemeSet& codas, StateId from,
                              StateId target, bool keep_listed);

  // The arcs of each vowel from `from`: to `open_target` when nothing restricts what follows it;
  // through restricted states to the onsets (`first_target`) and the codas (`second_target`) when
  // its rhymes do; and, for a vowel that some codas may not follow, also to `extra_target`, the end
  // of a coda.
  void AddVowelArcs(const PhonemeSet& vowels, StateId from, StateId open_target,
                    StateId first_target, StateId second_target, StateId extra_target);

 private:
  // The eight states of a part of the grammar, in the order in which they are added. The main block
  // is entered at each syllable and left at the end of the word; the block before the first vowel
  // that can carry primary stress is entered at the start of the word and left at its next
  // syllable.
  struct Block {
    StateId entry;
    StateId onset_start;
    StateId onset_end;
    StateId nucleus_start;
    StateId nucleus_end;
    StateId coda_start;
    StateId coda_end;
    StateId exit;
  };

  Block AddBlock();
  void AddClusters(const Block& block);
  void Optimize();

  const Phonology& phonology_;
  const nlp_fst::SymbolTable& phonemes_;
  nlp_fst::StdMutableFst& output_;
};

}  // namespace speech::tts
