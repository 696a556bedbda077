#include "samples/vocalis/english/english_g2p.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "base/split.h"
#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/symbol_table.h"
#include "vocalis/fst/vector_fst.h"

namespace samples {
namespace {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;
using nlp_fst::SymbolTable;

// A spelling and its phonemes (separated by spaces; empty for a silent spelling), and what the
// reading costs beyond the one unit that each reading costs. Readings of several letters thereby
// win over the letters one by one.
struct Reading {
  const char* letters;
  const char* phonemes;
  float extra_cost = 0;
};

// Consonant letters, with the sound that a single one makes.
constexpr Reading kConsonants[] = {
    {"b", "b"}, {"c", "k"}, {"d", "d"}, {"f", "f"}, {"g", "g"},   {"h", "hh"}, {"j", "jh"},
    {"k", "k"}, {"l", "l"}, {"m", "m"}, {"n", "n"}, {"p", "p"},   {"q", "k"},  {"r", "r"},
    {"s", "s"}, {"t", "t"}, {"v", "v"}, {"w", "w"}, {"x", "k s"}, {"z", "z"},
};

// The short and the long sound of each vowel letter; the long one before a silent final "e".
struct Vowel {
  const char* letter;
  const char* short_sound;
  const char* long_sound;
};
constexpr Vowel kVowels[] = {
    {"a", "ae", "ey"}, {"e", "eh", "iy"}, {"i", "ih", "ay"}, {"o", "aa", "ow"}, {"u", "ah", "uw"},
};

constexpr Reading kReadings[] = {
    {"y", "iy"},         {"'", ""},           {"th", "th"},    {"sh", "sh"},    {"ch", "ch"},
    {"ph", "f"},         {"wh", "w"},         {"ck", "k"},     {"ng", "ng"},    {"qu", "k w"},
    {"gh", ""},          {"kn", "n"},         {"wr", "r"},     {"ee", "iy"},    {"ea", "iy"},
    {"oo", "uw"},        {"ou", "aw"},        {"ow", "ow"},    {"oi", "oy"},    {"oy", "oy"},
    {"ai", "ey"},        {"ay", "ey"},        {"au", "ao"},    {"aw", "ao"},    {"ie", "iy"},
    {"ei", "ey"},        {"ey", "ey"},        {"oa", "ow"},    {"ue", "uw"},    {"ew", "uw"},
    {"er", "er"},        {"ir", "er"},        {"ur", "er"},    {"ar", "aa r"},  {"or", "ao r"},
    {"tion", "sh ah n"}, {"sion", "zh ah n"}, {"igh", "ay"},   {"all", "ao l"}, {"ce", "s eh"},
    {"ci", "s ih"},      {"cy", "s iy"},      {"ge", "jh eh"}, {"gi", "jh ih"}, {"bb", "b"},
    {"dd", "d"},         {"ff", "f"},         {"gg", "g"},     {"ll", "l"},     {"mm", "m"},
    {"nn", "n"},         {"pp", "p"},         {"rr", "r"},     {"ss", "s"},     {"tt", "t"},
    {"zz", "z"},
};

// Readings only at the end of a word.
constexpr Reading kEndings[] = {
    {"e", ""}, {"ed", "d"}, {"es", "z"}, {"le", "ah l"}, {"y", "iy"}, {"ce", "s"}, {"ge", "jh"},
};

// Readings only at the start of a word, in place of the readings of the same letters elsewhere:
// no English syllable begins with "k s", so an initial "x" is "z" ("xylophone", "Xavier"), and an
// initial "gh" is no silent spelling but "g" ("ghost").
constexpr Reading kBeginnings[] = {{"x", "z"}, {"gh", "g"}};

// What a consonant costs followed by "ah", which no spelling asks for.
constexpr float kEpenthesisCost = 4;

class ModelBuilder {
 public:
  ModelBuilder() {
    letters_.AddSymbol("<eps>", 0);
    phonemes_.AddSymbol("<eps>", 0);
    for (const std::string& vowel : EnglishVowels()) phonemes_.AddSymbol(vowel);
    for (const std::string& consonant : EnglishConsonants()) phonemes_.AddSymbol(consonant);
    for (const char letter : std::string("abcdefghijklmnopqrstuvwxyz'")) {
      letters_.AddSymbol(std::string(1, letter));
    }
    model_.AddState();  // kLoop
    start_ = model_.AddState();
    model_.SetStart(start_);
    model_.SetFinal(kLoop);
    end_ = model_.AddState();
    model_.SetFinal(end_);
  }

  // A reading anywhere in a word: from the start of the word, unless a reading of the start
  // replaces it, and from the loop state.
  void Add(const std::string& letters, const std::string& phonemes, float cost, bool at_end) {
    const bool replaced = std::any_of(
        std::begin(kBeginnings), std::end(kBeginnings),
        [&letters](const Reading& beginning) { return letters.rfind(beginning.letters, 0) == 0; });
    if (!replaced) AddFrom(start_, letters, phonemes, cost, at_end);
    AddFrom(kLoop, letters, phonemes, cost, at_end);
  }

  // A reading only at the start of a word.
  void AddBeginning(const std::string& letters, const std::string& phonemes, float cost) {
    AddFrom(start_, letters, phonemes, cost, false);
  }

  std::string Image() {
    model_.SetInputSymbols(&letters_);
    model_.SetOutputSymbols(&phonemes_);
    return nlp_fst::FileImage(model_);
  }

 private:
  // A path from `from` through the letters, to the loop state or to the end of the word.
  void AddFrom(nlp_fst::StateId from, const std::string& letters, const std::string& phonemes,
               float cost, bool at_end) {
    const std::vector<std::string> sounds =
        base::Split(phonemes, base::ByChar{' '}, base::kSkipEmpty);
    const size_t steps = std::max(letters.size(), sounds.size());
    for (size_t i = 0; i < steps; ++i) {
      const int64_t letter = i < letters.size() ? letters_.Find(std::string(1, letters[i])) : 0;
      const int64_t sound = i < sounds.size() ? phonemes_.Find(sounds[i]) : 0;
      CHECK(letter >= 0 && sound >= 0) << letters << " " << phonemes;
      const nlp_fst::StateId to = i + 1 < steps ? model_.AddState() : at_end ? end_ : kLoop;
      model_.AddArc(from, StdArc(letter, sound, i == 0 ? cost : 0, to));
      from = to;
    }
  }

  static constexpr nlp_fst::StateId kLoop = 0;
  SymbolTable letters_;
  SymbolTable phonemes_;
  StdVectorFst model_;
  nlp_fst::StateId start_;
  nlp_fst::StateId end_;
};

}  // namespace

std::string EnglishG2pModel() {
  constexpr float kReadingCost = 1;
  ModelBuilder model;
  for (const Reading& consonant : kConsonants) {
    model.Add(consonant.letters, consonant.phonemes, kReadingCost, false);
    model.Add(consonant.letters, std::string(consonant.phonemes) + " ah",
              kReadingCost + kEpenthesisCost, false);
  }
  for (const Vowel& vowel : kVowels) {
    model.Add(vowel.letter, vowel.short_sound, kReadingCost, false);
    // A vowel, one consonant and a silent "e" that ends the word: "make", "time", "note".
    // "c" and "g" are soft before it: "face", "page".
    for (const Reading& consonant : kConsonants) {
      const std::string letter = consonant.letters;
      const std::string sound = letter == "c" ? "s" : letter == "g" ? "jh" : consonant.phonemes;
      model.Add(vowel.letter + letter + "e", std::string(vowel.long_sound) + " " + sound,
                kReadingCost, true);
    }
  }
  for (const Reading& reading : kReadings) {
    model.Add(reading.letters, reading.phonemes, kReadingCost + reading.extra_cost, false);
  }
  for (const Reading& beginning : kBeginnings) {
    model.AddBeginning(beginning.letters, beginning.phonemes, kReadingCost);
    model.AddBeginning(beginning.letters, std::string(beginning.phonemes) + " ah",
                       kReadingCost + kEpenthesisCost);
  }
  for (const Reading& ending : kEndings) {
    model.Add(ending.letters, ending.phonemes, kReadingCost + ending.extra_cost, true);
  }
  return model.Image();
}

}  // namespace samples
