#include "vocalis/lexicon/phonology/phonology.h"

#include <algorithm>

#include "base/map_lookup.h"
#include "base/split.h"
#include "base/strings.h"

namespace speech::tts {
namespace {

bool MatchesAnyCluster(const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters,
                       const Phonemes& phonemes) {
  return std::any_of(clusters.begin(), clusters.end(), [&](const ConsonantCluster& cluster) {
    return std::equal(cluster.group().begin(), cluster.group().end(), phonemes.begin(),
                      phonemes.end(), Phonology::MatchesClusterGroup);
  });
}

bool Lists(const google::protobuf::RepeatedField<int>& stresses, int stress) {
  return std::find(stresses.begin(), stresses.end(), stress) != stresses.end();
}

template <typename Key>
bool HasPair(const std::map<Key, PhonemeSet>& sets, const Key& key, const std::string& phoneme) {
  const auto it = sets.find(key);
  return it != sets.end() && it->second.count(phoneme) > 0;
}

}  // namespace

const PhonemeDefinition* Phonology::GetPhonemeDefinition(std::string_view name) const {
  const auto it = phoneme_index_.find(name);
  return it != phoneme_index_.end() ? &definitions_.phoneme_def(it->second) : nullptr;
}

const PhonemeDefinition& Phonology::PropertiesOf(std::string_view name) const {
  const PhonemeDefinition* definition = GetPhonemeDefinition(name);
  return definition != nullptr ? *definition : PhonemeDefinition::default_instance();
}

bool Phonology::IsForeignPhoneme(std::string_view name) const {
  const auto& foreign = definitions_.foreign_phoneme_def();
  return std::any_of(foreign.begin(), foreign.end(),
                     [&](const PhonemeDefinition& phoneme) { return phoneme.name() == name; });
}

bool Phonology::AreAllPhonemes(const Phonemes& names) const {
  return std::all_of(names.begin(), names.end(), [&](auto& name) { return IsPhoneme(name); });
}

bool Phonology::AreAllForeignPhonemes(const Phonemes& names) const {
  return std::all_of(names.begin(), names.end(),
                     [&](auto& name) { return IsForeignPhoneme(name); });
}

bool Phonology::IsVoiced(std::string_view name) const {
  const PhonemeDefinition& phoneme = PropertiesOf(name);
  return phoneme.voiced() || (phoneme.vowel() && !phoneme.syllabic_consonant());
}

PhonemeSet Phonology::GetVowels() const {
  PhonemeSet vowels;
  for (const PhonemeDefinition& phoneme : definitions_.phoneme_def()) {
    if (phoneme.vowel()) vowels.insert(phoneme.name());
  }
  return vowels;
}

bool Phonology::IsPrimaryStress(int stress) const {
  return Lists(definitions_.primary_stress(), stress);
}

bool Phonology::IsSecondaryStress(int stress) const {
  return Lists(definitions_.secondary_stress(), stress);
}

bool Phonology::IsVowelWithStress(int stress, const std::string& vowel) const {
  return HasPair(stress_defs_, stress, vowel);
}

PhonemeSet Phonology::GetVowelsWithStress(int stress) const {
  return base::LookupOrDefault(stress_defs_, stress, {});
}

bool Phonology::SplitStress(std::string* token, int* stress) {
  if (token->empty()) return false;
  *stress = base::IsAsciiDigit(token->back()) ? token->back() - '0' : kNoStress;
  *token = RemoveDigits(std::move(*token));
  return true;
}

std::string Phonology::RemoveDigits(std::string token) {
  token.erase(std::remove_if(token.begin(), token.end(), base::IsAsciiDigit), token.end());
  return token;
}

bool Phonology::MatchesClusterGroup(std::string_view group, std::string_view phoneme) {
  base::StringSplitter alternatives(group, base::ByChar{' '}, base::kSkipEmpty);
  for (std::string_view alternative; alternatives.Next(&alternative);) {
    if (alternative == phoneme) return true;
  }
  return false;
}

bool Phonology::IsLegalOnset(const Phonemes& cluster, bool allow_foreign) const {
  return cluster.empty() || MatchesAnyCluster(definitions_.onset(), cluster) ||
         (allow_foreign && MatchesAnyCluster(definitions_.foreign_onset(), cluster));
}

bool Phonology::IsLegalCoda(const Phonemes& cluster, bool allow_foreign) const {
  return cluster.empty() || MatchesAnyCluster(definitions_.coda(), cluster) ||
         (allow_foreign && MatchesAnyCluster(definitions_.foreign_coda(), cluster));
}

bool Phonology::IsLegalRhyme(const std::string& vowel, const std::string& coda,
                             bool across_boundary) const {
  const Rhymes& rhymes = across_boundary ? rhymes_across_ : rhymes_;
  const bool permitted =
      rhymes.permitted.count(vowel) == 0 || HasPair(rhymes.permitted, vowel, coda);
  return permitted && !HasPair(rhymes.banned, vowel, coda);
}

bool Phonology::IsLegalSyllableRhyme(const LexicalSyllable& syllable,
                                     const LexicalSyllable* next) const {
  const std::string& vowel = syllable.GetNucleus();
  if (!syllable.GetCoda().empty()) return IsLegalRhyme(vowel, syllable.GetCoda().front(), false);
  if (next != nullptr && !next->GetOnset().empty()) {
    return IsLegalRhyme(vowel, next->GetOnset().front(), true);
  }
  return IsLegalRhyme(vowel, "", false);
}

PhonemeSet Phonology::GetBannedCodasAcrossBoundary(const std::string& vowel) const {
  return base::LookupOrDefault(rhymes_across_.banned, vowel, {});
}

PhonemeSet Phonology::GetPermittedCodasAcrossBoundary(const std::string& vowel) const {
  return base::LookupOrDefault(rhymes_across_.permitted, vowel, {});
}

std::string Phonology::SonorantContext(std::string_view previous, std::string_view next) const {
  const auto is_liquid_or_glide = [this](std::string_view name) {
    const auto manner = GetManner(name);
    return manner == PhonemeDefinition::APPROXIMANT || manner == PhonemeDefinition::LATERAL;
  };
  const bool is_open = previous.empty() || IsVowel(previous) || is_liquid_or_glide(previous);
  if (!is_open || next.empty()) return "0";
  if (is_liquid_or_glide(next) || GetManner(next) == PhonemeDefinition::NASAL) {
    return std::string(next);
  }
  return IsVowel(next) ? "v" : "0";
}

}  // namespace speech::tts
