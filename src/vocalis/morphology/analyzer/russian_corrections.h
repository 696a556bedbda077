// The corrections that the Russian analyzer makes to the analyses it has chosen, one per token:
// the tense of "быть", suppletive plurals, the case of numbers and of animate accusatives. Every
// analysis must carry "POS" and "BASE_FORM"; one without is fatal.
#pragma once

#include <string>
#include <vector>

#include "vocalis/morphology/analysis/analysis.h"

namespace nlp::morphology {

// Fills the word tables once per process; any thread may call it.
void InitRussianCorrectionTables();

// A present-future form of "быть" gets the tense "present" for "есть", else "future", unless it
// has a tense.
void AddTenseOfBe(const std::string& surface, Analysis* analysis);

// A lemma with a suppletive plural stem (человек, люд-) gets "suppletive": whether the surface
// begins with that stem.
void AddSuppletiveFlag(const std::string& surface, Analysis* analysis);

// A number before a word in the dative, instrumental or prepositional takes the word's case.
void PropagateCaseToNumerals(const std::vector<std::string>& surfaces,
                             std::vector<Analysis>* analyses);

// A number after an address word (дом, корпус, ...) is nominative.
void SetNominativeAfterAddressWords(const std::vector<std::string>& surfaces,
                                    std::vector<Analysis>* analyses);

// An animate accusative that is masculine singular or plural is read as genitive.
void FixAnimateAccusative(std::vector<Analysis>* analyses);

}  // namespace nlp::morphology
