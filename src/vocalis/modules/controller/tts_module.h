// The second-generation text front end is a chain of modules. A module is created by name for a
// TtsSystem (module_registry.h), which lends it the language's phonology and lexicon; it is set up
// once from a voice project and then processes one utterance after another.
//
// A module works on the second-generation utterance, a ModuleUtterance, or on the engine's
// Utterance. It offers both entry points: the one it does not work on converts the utterance,
// calls the other and converts the result back.
#pragma once

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/lexicon/flexible_lexicon.h"
#include "vocalis/schemas/fenra2/item.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/synthesis/common/project_file.h"

namespace speech::fenra {

class TtsSystem;

// Samples that a driver may attach to an utterance: its own, or borrowed from it.
class SampleHolder {
 public:
  explicit SampleHolder(std::vector<int16_t> owned)
      : owned_(std::make_unique<std::vector<int16_t>>(std::move(owned))), samples_(owned_.get()) {}
  explicit SampleHolder(std::vector<int16_t>* borrowed) : samples_(borrowed) {}

  std::vector<int16_t>* samples() const { return samples_; }
  bool owns_samples() const { return owned_ != nullptr; }

 private:
  std::unique_ptr<std::vector<int16_t>> owned_;
  std::vector<int16_t>* samples_;
};

// The utterance that modules are given: the message, with the markup sentence in `input`, and the
// words that the request brings along. The element access is over the message's lists; new items
// are empty.
class ModuleUtterance {
 public:
  ModuleUtterance() = default;
  explicit ModuleUtterance(UtteranceP message) : message_(std::move(message)) {}

  UtteranceP& message() { return message_; }
  const UtteranceP& message() const { return message_; }

  // Looked up before the system's lexicon. Empty when the utterance is made.
  tts::FlexibleLexicon& user_lexicon() { return user_lexicon_; }
  const tts::FlexibleLexicon& user_lexicon() const { return user_lexicon_; }

  // None when the utterance is made; nothing in the library reads or fills it.
  std::unique_ptr<SampleHolder>& samples() { return samples_; }

  // The index must be below the list's size.
  Token* token(int i) { return message_.mutable_tokens(i); }
  Word* word(int i) { return message_.mutable_words(i); }

  Token* AddToken() { return message_.add_tokens(); }
  Word* AddWord() { return message_.add_words(); }
  Syllable* AddSyllable() { return message_.add_syllables(); }
  Phoneme* AddPhoneme() { return message_.add_phonemes(); }

  // The position of that very object in its list, or -1.
  int IndexOf(const Token& token) const;
  int IndexOf(const Word& word) const;

 private:
  UtteranceP message_;
  std::unique_ptr<SampleHolder> samples_;
  tts::FlexibleLexicon user_lexicon_;
};

class TTSModule {
 public:
  // The system must outlive the module.
  explicit TTSModule(TtsSystem* system) : system_(system) {}
  virtual ~TTSModule() = default;
  TTSModule(const TTSModule&) = delete;
  TTSModule& operator=(const TTSModule&) = delete;

  // Reads the module's data and settings; false, after an error line, when they do not load.
  virtual bool Init(const ProjectFile& project);

  // The second-generation entry point. Here: converts to the engine's utterance, runs the engine
  // entry point and converts back; only for a module that does not run on this utterance, else
  // the process ends.
  virtual bool Process(ModuleUtterance* utterance);

  // The engine's entry point. Here: converts to the second-generation utterance, with an empty
  // user lexicon, runs that entry point and converts back; only for a module that runs on it, else
  // the process ends. A failed conversion back may leave the utterance partly converted.
  virtual bool Process(tts::Utterance* utterance);

  // Whether the module's work is done by the second-generation entry point. Here: true.
  virtual bool RunsOnFenra2Utterance() const { return true; }

 protected:
  TtsSystem* system() const { return system_; }

  // Fills the message from the binary file that the project names under the key, through the
  // system. False after an error line.
  bool ReadProjectProto(const ProjectFile& project, const std::string& key,
                        google::protobuf::Message* message) const;

 private:
  TtsSystem* const system_;
};

}  // namespace speech::fenra
