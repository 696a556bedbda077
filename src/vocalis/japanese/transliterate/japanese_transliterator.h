// Turns Latin-script words inside Japanese text into Japanese words: a verbatim semiotic token that
// spells a romaji or English word becomes a WORD token read in hiragana, with the accent of a
// loanword, so that the rest of the Japanese pipeline reads it like a dictionary word.
//
// Rules: "ROMAJI" (romaji to hiragana), else "EN_TO_JA_PHONEMES" then "JA_PHONEMES_TO_HIRAGANA".
// None is required: a word that no rule takes stays as it was, with a warning.
#pragma once

#include <string>

#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

class JapaneseTransliterator : public GrmAlgorithm {
 public:
  JapaneseTransliterator() : GrmAlgorithm("japanese_transliterator") {}

  bool Init(const GrmManager* manager);

  // Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // Longer than 4 bytes of Latin letters (the macron vowels included), or at least 3 bytes of one
  // capital and lower-case letters: abbreviations such as NHK are left alone.
  static bool IsRomanWord(const std::string& text);

  // Makes the token the WORD that the hiragana spells, with the accent of a loanword in its word
  // id; its verbatim text and other fields stay.
  static void SetTransliteratedWord(const std::string& hiragana, Token* token);

  // The hiragana of a word; false when no rule takes it.
  bool TransliterateWord(const std::string& word, std::string* hiragana,
                         TextnormDiagnostics* record) const;
};

}  // namespace speech::tts
