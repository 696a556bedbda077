#include "vocalis/lexicon/stress/stress_assigner.h"

#include <algorithm>
#include <iterator>

#include "base/logging.h"
#include "base/strings.h"

namespace speech::tts {
namespace {

std::set<std::string> Union(const PhonemeSet& a, const PhonemeSet& b) {
  std::set<std::string> all = a;
  all.insert(b.begin(), b.end());
  return all;
}

std::set<std::string> Difference(const PhonemeSet& a, const PhonemeSet& b) {
  std::set<std::string> rest;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(rest, rest.end()));
  return rest;
}

std::set<std::string> Intersection(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.end()));
  return both;
}

// The first of `candidates` that `matches`, which ends the search even when it is the wrong one.
template <typename Matches>
const std::string* FirstMatch(const google::protobuf::RepeatedPtrField<std::string>& candidates,
                              Matches matches) {
  for (const std::string& candidate : candidates) {
    if (!candidate.empty() && matches(candidate)) return &candidate;
  }
  return nullptr;
}

}  // namespace

bool StressAssigner::AssignStress(const LexicalPronunciation& input, const std::string&,
                                  LexicalPronunciation* output) const {
  // The syllables are copied in, so that the output keeps the legal vowels it was made with.
  if (*output != input) {
    output->Clear();
    for (int i = 0; i < input.NumSyllables(); ++i) output->AddSyllable() = input.GetSyllable(i);
  }
  for (int i = 0; i < output->NumSyllables(); ++i) {
    output->GetSyllable(i).SetStress(i == 0 ? kPrimaryStress : kSecondaryStress);
  }
  return true;
}

bool DefaultStressAssigner::Init(const PhonologyDefinitions& definitions) {
  if (!phonology_.Init(definitions)) return false;
  const std::vector<int>& stresses = phonology_.GetStresses();
  stresses_ = {stresses.begin(), stresses.end()};
  if (definitions.has_orthographic_stress_letters()) {
    const Phonemes letters = SplitAtSpaces(definitions.orthographic_stress_letters());
    orthographic_stress_letters_ = {letters.begin(), letters.end()};
  }
  const PhonemeSet primary = phonology_.GetVowelsWithStress(kPrimaryStress);
  const PhonemeSet secondary = phonology_.GetVowelsWithStress(kSecondaryStress);
  const PhonemeSet unstressed = phonology_.GetVowelsWithStress(kUnstressed);
  if (!primary.empty()) primary_marking_vowels_ = Difference(primary, secondary);
  stressable_vowels_ = Union(primary, secondary);
  unstressed_vowels_ = unstressed;
  ambiguous_vowels_ = Intersection(unstressed_vowels_, stressable_vowels_);
  primary_mark_ = std::to_string(kPrimaryStress);
  secondary_mark_ = std::to_string(kSecondaryStress);
  if (!unstressed.empty()) unstressed_mark_ = std::to_string(kUnstressed);
  return true;
}

bool DefaultStressAssigner::AssignStress(const LexicalPronunciation& input,
                                         const std::string& spelling,
                                         LexicalPronunciation* output) const {
  Phonemes stressed;
  return AssignStressToTokens(SplitAtSpaces(input.ToString()), spelling, &stressed) &&
         output->Parse(JoinPhonemes(stressed));
}

// A later primary-marking vowel is taken for its lower-case, stressable twin.
int DefaultStressAssigner::PrimaryMarkingTarget(const std::string& plain_text, Phonemes* tokens,
                                                bool* failed) const {
  int target = 0;
  int syllable = 1;
  for (std::string& token : *tokens) {
    if (token == kSyllableBoundary) {
      ++syllable;
      continue;
    }
    if (primary_marking_vowels_.count(token) == 0) continue;
    if (target == 0) {
      target = syllable;
      continue;
    }
    std::string lower = token;
    base::LowerString(&lower);
    if (!IsStressable(lower)) {
      LOG(ERROR) << "Multiple primary marking phonemes found in " << plain_text
                 << ", unable to normalize.";
      *failed = true;
      return 0;
    }
    token = lower;
  }
  return target;
}

// The first stress letter of the spelling is stressed; the syllable that holds it is found by
// counting the stressable vowels before it, letter by letter. Only vowels of one byte count.
int DefaultStressAssigner::OrthographicTarget(const Phonemes& tokens,
                                              const std::string& spelling) const {
  for (const std::string& letter : orthographic_stress_letters_) {
    const size_t position = spelling.find(letter);
    if (position == std::string::npos) continue;
    int vowels_before = 0;
    for (size_t i = 0; i < position; ++i) vowels_before += IsStressable(spelling.substr(i, 1));
    if (vowels_before == 0) return 1;

    int target = 1;
    for (const char byte : JoinPhonemes(tokens)) {
      if (IsStressable(std::string(1, byte)) && --vowels_before == 0) return target + 1;
      if (byte == kSyllableBoundary[0]) ++target;
    }
    return target;
  }
  return -1;
}

// Entry i of the triggers puts the stress on the (i + 1)-th vowel from the start of a word that
// begins with one of its beginnings, or on syllable i from the end of one that ends with one of
// its endings, when that vowel can be stressed.
int DefaultStressAssigner::TriggerTarget(const std::string& plain_text,
                                         const std::vector<bool>& stressable_at,
                                         int num_syllables) const {
  const auto stressable = [&](int vowel) {
    return vowel >= 0 && vowel < static_cast<int>(stressable_at.size()) && stressable_at[vowel];
  };
  const auto& triggers = phonology_.GetDefinitions().primary_stress_triggers();
  for (int i = 0; i < triggers.size(); ++i) {
    const auto starts = [&](const std::string& text) { return base::StartsWith(plain_text, text); };
    const auto ends = [&](const std::string& text) { return base::EndsWith(plain_text, text); };
    if (FirstMatch(triggers[i].starts_with(), starts) && stressable(i + 1)) return i + 1;
    if (FirstMatch(triggers[i].ends_with(), ends) && i < num_syllables &&
        stressable(num_syllables - i)) {
      return num_syllables - i;
    }
  }
  return 0;
}

bool DefaultStressAssigner::AssignStressToTokens(const Phonemes& tokens,
                                                 const std::string& spelling,
                                                 Phonemes* stressed) const {
  const bool has_primary = stresses_.count(kPrimaryStress) > 0;

  // Position 0 stands for no vowel, so that the vowels count from 1.
  int num_syllables = 1;
  std::vector<bool> stressable_at = {false};
  int first_vowel = -1;
  Phonemes phonemes;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token == kSyllableBoundary) {
      ++num_syllables;
      continue;
    }
    phonemes.push_back(token);
    if (!IsStressable(token) && !IsUnstressed(token)) continue;
    stressable_at.push_back(IsStressable(token));
    if (first_vowel < 0) first_vowel = i;
  }
  const std::string plain_text = JoinPhonemes(phonemes);

  Phonemes working = tokens;
  int target = 0;
  bool failed = false;
  if (!primary_marking_vowels_.empty())
    target = PrimaryMarkingTarget(plain_text, &working, &failed);
  if (failed) return false;
  if (target == 0) target = OrthographicTarget(tokens, spelling);
  if (target < 0) target = TriggerTarget(plain_text, stressable_at, num_syllables);
  if (target > num_syllables) target = 0;

  bool primary_done = false;
  int syllable = 1;
  for (std::string& token : working) {
    if (token == kSyllableBoundary) {
      ++syllable;
    } else if (IsUnstressed(token)) {
      if (ambiguous_vowels_.count(token) == 0) token += unstressed_mark_;
    } else if (IsStressable(token)) {
      const bool primary = !primary_done && (target == 0 ? has_primary : syllable == target);
      token += primary ? primary_mark_ : secondary_mark_;
      primary_done |= target == 0 || primary;
    }
  }
  // A vowel that may or may not be stressed takes the primary stress if nothing else has.
  for (std::string& token : working) {
    if (ambiguous_vowels_.count(token) == 0) continue;
    token += has_primary && !primary_done ? primary_mark_ : unstressed_mark_;
    primary_done = true;
  }

  if (has_primary && !primary_done) {
    LOG(WARNING) << "No primary stress assigned to: " << plain_text << ", spelling: " << spelling;
    if (first_vowel < 0) {
      LOG(ERROR) << "No vowels found for pron: " << plain_text << " in stress asignnent!";
      return false;
    }
    working[first_vowel] = phonology_.GetLegalizingVowel() + primary_mark_;
  }
  *stressed = std::move(working);
  return true;
}

}  // namespace speech::tts
