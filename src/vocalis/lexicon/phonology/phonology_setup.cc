// How a Phonology checks its definitions and builds its tables from them.
#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace speech::tts {
namespace {

template <typename Map>
bool InsertIfNotPresent(Map* map, const typename Map::key_type& key,
                        const typename Map::mapped_type& value) {
  return map->emplace(key, value).second;
}

void AddRhyme(const Rhyme& rhyme, std::map<std::string, PhonemeSet>* all,
              std::map<std::string, PhonemeSet>* across_boundary) {
  for (const std::string& coda : rhyme.coda()) {
    (*all)[rhyme.vowel()].insert(coda);
    if (rhyme.ignore_syllabification()) (*across_boundary)[rhyme.vowel()].insert(coda);
  }
}

bool CompileRegex(const char* field, const std::string& pattern, RegExp* regex) {
  if (regex->Init(pattern)) return true;
  LOG(ERROR) << "Failed to compile " << field << " regex: " << pattern;
  return false;
}

}  // namespace

bool Phonology::Init(const PhonologyDefinitions& definitions) {
  definitions_ = definitions;
  REQUIRE(SetupPhonemeIndex(&phoneme_index_));
  REQUIRE(SetupPhoneIds(&phone_id_));
  if (!CheckAllClusters()) return false;
  locale_ = definitions_.language() + "-" + definitions_.region();
  if (!CompileRegexes()) return false;
  SetupRhymes();
  REQUIRE_AS(SetupVowelsAndStress(&stresses_, &legal_vowels_, &stress_defs_),
             "SetupVowelsAndStress( &stresses_, &legal_vowels_, &stress_defs_)");
  REQUIRE(CheckCompoundMergeRules());
  REQUIRE(SetupPhonemeAlternatives(&phoneme_alternatives_));
  return true;
}

void Phonology::Clear() {
  definitions_.Clear();
  locale_.clear();
  phoneme_index_.clear();
  phone_id_.clear();
  spelling_regex_.Reset();
  wordid_regex_.Reset();
  stress_defs_.clear();
  rhymes_ = {};
  rhymes_across_ = {};
  legal_vowels_.clear();
  stresses_.clear();
  phoneme_alternatives_.clear();
}

bool Phonology::SetupPhonemeIndex(PhonemeIndex* index) const {
  for (int i = 0; i < definitions_.phoneme_def_size(); ++i) {
    const PhonemeDefinition& phoneme = definitions_.phoneme_def(i);
    if (!InsertIfNotPresent(index, phoneme.name(), i)) {
      LOG(ERROR) << "Duplicate phoneme encountered: " << ProtoToTextString(phoneme);
      return false;
    }
  }
  return true;
}

bool Phonology::SetupPhoneIds(std::map<std::string, int>* ids) const {
  PhonemeIndex phones = phoneme_index_;
  if (!InsertIfNotPresent(&phones, kSilence, 0)) {
    LOG(ERROR) << "'sil' may not be an existing phoneme in the phonology.";
    return false;
  }
  int id = 0;
  for (const auto& item : phones) REQUIRE(InsertIfNotPresent(ids, item.first, id++));
  return true;
}

bool Phonology::CheckAllClusters() const {
  const auto check = [this](const auto& clusters, bool foreign, const char* place) {
    if (CheckClusters(clusters, foreign)) return true;
    LOG(ERROR) << "Checking " << (foreign ? "foreign " : "native ") << place << " clusters failed.";
    return false;
  };
  return check(definitions_.onset(), false, "onset") && check(definitions_.coda(), false, "coda") &&
         check(definitions_.foreign_onset(), true, "onset") &&
         check(definitions_.foreign_coda(), true, "coda");
}

bool Phonology::CheckClusters(const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters,
                              bool foreign) const {
  bool all_legal = true;
  for (const ConsonantCluster& cluster : clusters) {
    for (const std::string& group : cluster.group()) {
      const Phonemes phonemes = SplitAtSpaces(group);
      if (AreAllPhonemes(phonemes) || (foreign && AreAllForeignPhonemes(phonemes))) continue;
      LOG(ERROR) << "Cluster definition contains illegal " << (foreign ? "foreign " : "")
                 << "phonemes: " << group;
      all_legal = false;
    }
  }
  return all_legal;
}

bool Phonology::CompileRegexes() {
  return CompileRegex("wordid_definition", definitions_.wordid_definition(), &wordid_regex_) &&
         CompileRegex("spelling_definition", definitions_.spelling_definition(), &spelling_regex_);
}

void Phonology::SetupRhymes() {
  for (const Rhyme& rhyme : definitions_.banned_rhyme()) {
    AddRhyme(rhyme, &rhymes_.banned, &rhymes_across_.banned);
  }
  for (const Rhyme& rhyme : definitions_.permitted_rhyme()) {
    LOG_IF(WARNING, rhymes_.banned.count(rhyme.vowel()) > 0)
        << "Vowel '" << rhyme.vowel() << "' appears in both banned and permitted rhyme lists.";
    AddRhyme(rhyme, &rhymes_.permitted, &rhymes_across_.permitted);
  }
}

bool Phonology::SetupVowelsAndStress(std::vector<int>* stresses, LegalVowels* legal_vowels,
                                     VowelsByStress* stress_defs) const {
  PhonemeSet vowels_in_stress_defs;
  for (const StressDefinition& definition : definitions_.stress_def()) {
    const Phonemes listed = SplitAtSpaces(definition.vowels());
    const PhonemeSet vowels(listed.begin(), listed.end());
    if (!InsertIfNotPresent(stress_defs, definition.stress(), vowels)) {
      LOG(ERROR) << "Duplicate stress value found in stress definitions: " << definition.stress();
      return false;
    }
    stresses->push_back(definition.stress());
    for (const std::string& vowel : vowels) {
      vowels_in_stress_defs.insert(vowel);
      legal_vowels->push_back(vowel + std::to_string(definition.stress()));
    }
  }
  return CheckStressedVowels(vowels_in_stress_defs);
}

// The stress definitions must list all vowels and nothing else.
bool Phonology::CheckStressedVowels(const PhonemeSet& vowels_in_stress_defs) const {
  for (const PhonemeDefinition& phoneme : definitions_.phoneme_def()) {
    if (phoneme.vowel() && vowels_in_stress_defs.count(phoneme.name()) == 0) {
      LOG(ERROR) << "Vowel in phoneme definitions not found in stress defs: " << phoneme.name();
      return false;
    }
  }
  const PhonemeSet vowels_in_phoneme_defs = GetVowels();
  for (const std::string& vowel : vowels_in_stress_defs) {
    if (vowels_in_phoneme_defs.count(vowel) == 0) {
      LOG(ERROR) << "Vowel in stress defs not found in phoneme definitions: " << vowel;
      return false;
    }
  }
  return true;
}

bool Phonology::CheckCompoundMergeRules() const {
  for (const MergeCompounds& rule : definitions_.compound_merge_rules()) {
    LOG_IF(ERROR, rule.original().find(kSyllableBoundary) == std::string::npos)
        << "Original should have a syllable boundary: " << rule.original();
    LOG_IF(ERROR, rule.replacement().find(kSyllableBoundary) == std::string::npos)
        << "Replacement should have a syllable boundary: " << rule.replacement();
    for (const std::string& token : SplitAtSpaces(rule.original() + " " + rule.replacement())) {
      if (token == kSyllableBoundary || (IsPhoneme(token) && !IsVowel(token))) continue;
      LOG(ERROR) << "Consonant in compound rule does not exist, separate them with a single space: "
                 << token;
      return false;
    }
  }
  return true;
}

bool Phonology::SetupPhonemeAlternatives(std::map<std::string, Phonemes>* alternatives) const {
  if (definitions_.phoneme_fallback_map().empty()) return true;
  for (const auto& fallback : definitions_.phoneme_fallback_map()) {
    const Phonemes group = SplitAtSpaces(fallback.phoneme() + " " + fallback.group());
    if (!InsertIfNotPresent(alternatives, fallback.phoneme(), group)) {
      LOG(ERROR) << "Two groups of phoneme alternatives found for " << fallback.phoneme();
      return false;
    }
  }
  for (const auto& [phone, id] : phone_id_) InsertIfNotPresent(alternatives, phone, {phone});
  return true;
}

}  // namespace speech::tts
