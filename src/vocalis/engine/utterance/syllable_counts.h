// Stress and accent about a syllable, as the linguistic features count them.
//
// A phrase runs from one silence word to the next. The first and the last syllable of an utterance
// are its outer silences, and are never looked at. Every count is 0 for a syllable that is null or
// belongs to a silence word.
#pragma once

#include "vocalis/schemas/linguistic/linguistic_structure.pb.h"
#include "vocalis/schemas/phonology/phonology_defs.pb.h"

namespace speech::tts {

bool HasPrimaryStress(const Syllable& syllable, const PhonologyDefinitions& definitions);

// Primary or secondary.
bool IsStressedSyllable(const Syllable& syllable, const PhonologyDefinitions& definitions);

// It has the primary stress of a prominent word.
bool IsAccentedSyllable(const LinguisticStructure& structure, const Syllable* syllable,
                        const PhonologyDefinitions& definitions);

// The distance to the nearest stressed, or accented, syllable of the phrase. 0 when there is none,
// and within the utterance's first word.
int SyllablesToPreviousStressed(bool accented_only, const LinguisticStructure& structure,
                                const Syllable* syllable, const PhonologyDefinitions& definitions);
int SyllablesToNextStressed(bool accented_only, const LinguisticStructure& structure,
                            const Syllable* syllable, const PhonologyDefinitions& definitions);

// The number of stressed, or accented, syllables on one side within the phrase.
int PrecedingStressedInPhrase(bool accented_only, const LinguisticStructure& structure,
                              const Syllable* syllable, const PhonologyDefinitions& definitions);
int SucceedingStressedInPhrase(bool accented_only, const LinguisticStructure& structure,
                               const Syllable* syllable, const PhonologyDefinitions& definitions);

// The number of syllables up to the previous or next boundary of a foot: a silence, or the left or
// right edge of a prominent word. 0 when the words end first.
int SyllablesToFootBoundary(bool previous, bool left, const LinguisticStructure& structure,
                            const Syllable* syllable);

}  // namespace speech::tts
