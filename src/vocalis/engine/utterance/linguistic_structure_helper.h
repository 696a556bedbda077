// Edits the tree of tokens, words, syllables and phonemes. The tree is four flat lists, so every
// insertion and removal moves positions that other items point at; the helper keeps them all right.
//
// An insertion leaves every item at its address. A removal moves the contents of the later items
// of the lists that it shortens, so pointers to those then see their successors.
#pragma once

#include <string_view>

#include "vocalis/engine/utterance/links.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class LinguisticStructureHelper {
 public:
  // Creates the utterance's structure when it has none.
  explicit LinguisticStructureHelper(Utterance* utterance)
      : structure_(utterance->mutable_linguistic()) {}

  // These set only `own_index`; the parent and the children are the caller's to link.
  Token* AppendTokenWithoutLinks();
  Word* AppendWordWithoutLinks();
  Syllable* AppendSyllableWithoutLinks();
  Phoneme* AppendPhonemeWithoutLinks();

  // The insertions give null, and change nothing, for a position that is out of range or an item
  // that is not linked into the tree.

  // The new token has no words. An index of -1 inserts at the front.
  Token* InsertTokenAfter(int index);

  // The new syllable belongs to the same word, and has one new phoneme.
  Syllable* InsertSyllableAfter(int index);

  // The new phoneme belongs to the same syllable.
  Phoneme* InsertPhonemeAfter(int index);

  // The removals take the item's descendants with it. They give false, and change nothing, for a
  // position that is out of range and for a word's only syllable.
  bool RemoveWord(int index);
  bool RemoveSyllable(int index);
  bool RemovePhoneme(int index);

  // Replaces the word's syllables and phonemes by those of a text such as "k a1 . t o0": a phoneme
  // that ends in a digit is a vowel, and the digit is its syllable's stress. A silence word gets
  // one "sil" whatever the text. A word without syllables must follow all that have some. False
  // only when the word's links are broken or its last syllable has no phonemes.
  bool SetWordPronunciation(std::string_view pronunciation, Word* word);

  // See integrity.h.
  bool CheckIntegrity() const;

 private:
  Syllable* InsertSyllable(int position, int phoneme_position, int parent);
  Phoneme* InsertPhoneme(int position, int parent);

  // These leave the child ranges one level up to their callers.
  bool RemoveWords(int first, int count);
  bool RemoveSyllables(int first, int count);
  bool RemovePhonemes(int first, int count);

  // Both leave the word with one syllable of one phoneme, and return that syllable.
  Syllable* AppendOnlySyllable(Word* word);
  Syllable* KeepOnlyLastPhoneme(const Word& word);

  bool SetSyllablePronunciation(std::string_view text, Syllable* syllable);

  LinguisticStructure* const structure_;
};

}  // namespace speech::tts
