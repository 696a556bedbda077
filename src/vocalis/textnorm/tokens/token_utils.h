// Small operations on tokens and words that several text steps share: semiotic classes from markup,
// class names, the morphosyntactic features of a class, and typing by the lexicon.
#pragma once

#include <string>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"

namespace speech::tts {

// "cardinal", "lseq" for letters, "word", "exl", ... or "unknown".
std::string SemioticClassName(const Token& token);

// Copies the first semiotic class of the say into the token, with its structured features turned
// into a feature text through the map (none without one). Logs and fails for a say without one.
bool ConvertSayToToken(const MorphosyntacticFeatureMap* feature_map, const Say& say, Token* token);

// Sets the feature text of the token's class unless it has one and `overwrite` is off; for a
// measure also that of its decimal's fractional part.
bool SetMorphosyntacticFeatures(const std::string& features, Token* token, bool overwrite);
bool GetMorphosyntacticFeatures(const Token& token, std::string* features);

// Types by the lower-cased name: one entry gives WORD and its id, several HOMOGRAPH, none EXL.
// The voice's UTF-8 utilities are not taken: lower-casing, the only step they would reach, needs
// none.
void SetTokenTypeFromLexicon(const Lexicon& lexicon, Token* token);
// The same by the word's spelling.
void SetWordTypeFromLexicon(const Lexicon& lexicon, Word* word);

}  // namespace speech::tts
