// Phonologies, as the resource "Phonology" reads its file (a binary or a text message) and
// initialises one. A phonology that is taken is asked of each of its phonemes, of clusters and
// rhymes of them, and reads syllables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace {

using speech::tts::Phonemes;
using speech::tts::Phonology;

constexpr size_t kAsked = 12;

void Ask(const Phonology& phonology) {
  const auto& definitions = phonology.GetDefinitions();
  std::vector<std::string> names;
  for (const auto& phoneme : definitions.phoneme_def()) names.push_back(phoneme.name());
  for (const auto& phoneme : definitions.foreign_phoneme_def()) names.push_back(phoneme.name());
  names.resize(std::min(names.size(), kAsked));
  names.push_back("sil");
  for (const std::string& name : names) {
    phonology.IsVowel(name);
    phonology.IsVoiced(name);
    phonology.IsForeignPhoneme(name);
    phonology.IsClosedSyllableVowel(name);
    phonology.IsSyllabicConsonant(name);
    for (int stress : phonology.GetStresses()) phonology.IsVowelWithStress(stress, name);
    for (const std::string& other : names) {
      phonology.IsLegalOnset({name, other}, true);
      phonology.IsLegalCoda({other, name}, false);
      phonology.IsLegalRhyme(name, other, false);
      phonology.SonorantContext(name, other);
    }
  }
  const std::string syllables[] = {names.front() + " " + names.back(), names.back() + "1",
                                   "k ae1 t", ""};
  for (const std::string& text : syllables) {
    speech::tts::LexicalSyllable syllable(&phonology.GetLegalVowels());
    std::string error;
    if (syllable.FromString(text, &error)) phonology.IsLegalSyllableRhyme(syllable, nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = test_support::OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
  speech::tts::PhonologyDefinitions definitions;
  if (!speech::tts::ReadProtoFromFileResource(file.get(), &definitions)) return 0;
  Phonology phonology;
  if (phonology.Init(definitions)) Ask(phonology);
  return 0;
}
