// The sample English front end as the modules see it: its phonology and lexicon in a TtsSystem,
// its files in a folder, and a project that names them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "samples/vocalis/english/english_front_end.h"
#include "tests/support/files/test_files.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/modules/controller/module_registry.h"
#include "vocalis/modules/controller/tts_system.h"
#include "vocalis/schemas/config/engine_config.pb.h"

namespace speech::fenra {

class EnglishSystem {
 public:
  explicit EnglishSystem(bool compact_tokenizer = false) {
    CHECK(phonology_.Init(samples::EnglishPhonology()));
    lexicon_file_ = test_support::OpenBytes(samples::EnglishLexiconText());
    lexicon_ = tts::ReadLexicon(&phonology_, lexicon_file_.get());
    CHECK(lexicon_ != nullptr);
    system_ = std::make_unique<TtsSystem>(
        &phonology_, lexicon_.get(), [] { return std::make_unique<tts::SimpleFileResource>(); });
    samples::WriteEnglishFrontEnd(folder_.path(), false, compact_tokenizer);
    const auto config =
        test_support::FromText<tts::EngineConfig>(samples::EnglishEngineConfigText());
    folder_.Write("engine_config.pb", config.SerializeAsString());
  }

  TtsSystem* system() { return system_.get(); }
  const tts::Lexicon& lexicon() const { return *lexicon_; }
  const tts::Phonology& phonology() const { return phonology_; }
  test_support::TempFolder& folder() { return folder_; }

  // The project of the three modules, with further keys and their files.
  ProjectFile Project(const std::vector<std::pair<std::string, std::string>>& more = {}) const {
    TreeMap definitions;
    definitions.SetString("tokenize_and_classify", "grammar.far");
    definitions.SetString("verbalize", "grammar.far");
    definitions.SetString("engine_config", "engine_config.pb");
    for (const auto& [key, file] : more) definitions.SetString(key, file);
    return ProjectFile(std::move(definitions), folder_.path() + "/");
  }

  // A module of that name, initialised from the project.
  std::unique_ptr<TTSModule> Module(const std::string& name, const ProjectFile& project) {
    std::unique_ptr<TTSModule> module = ModuleRegistry::Create(name, system_.get());
    CHECK(module != nullptr) << name;
    CHECK(module->Init(project)) << name;
    return module;
  }

 private:
  tts::Phonology phonology_;
  std::unique_ptr<tts::FileResource> lexicon_file_;
  std::unique_ptr<tts::Lexicon> lexicon_;
  std::unique_ptr<TtsSystem> system_;
  test_support::TempFolder folder_;
};

// Each word as its id and its phonemes, syllables between dots, as in "forty: f ao r . t iy".
inline std::vector<std::string> WordsWithPhonemes(const UtteranceP& utterance) {
  std::vector<std::string> words;
  for (const Word& word : utterance.words()) {
    std::string text = word.id() + ":";
    if (word.has_first_daughter()) {
      for (uint32_t s = word.first_daughter(); s <= word.last_daughter(); ++s) {
        const Syllable& syllable = utterance.syllables(s);
        if (s > word.first_daughter()) text += " .";
        for (uint32_t p = syllable.first_daughter(); p <= syllable.last_daughter(); ++p) {
          text += " " + utterance.phonemes(p).name();
        }
      }
    }
    words.push_back(text);
  }
  return words;
}

}  // namespace speech::fenra
