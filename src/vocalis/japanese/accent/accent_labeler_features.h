// The columns that the accent labeller's CRF model reads for one word: its surface, reading,
// dictionary accent type and part of speech, and what they imply: the number of morae, whether the
// word counts something, the morae around the accent nucleus. Two layouts exist, for models
// trained on the kiru tokenizer's part-of-speech texts (18 columns) and on UniDic feature lines
// (30 columns); each also writes the feature template that its models were trained with.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace speech::tts::japanese {

// What is known of one word; "*" stands for unknown.
struct AccentLabelerInput {
  std::string surface;
  std::string reading;   // hiragana or katakana
  std::string accent;    // the mora of the accent nucleus counted from 1, 0 for a flat word
  std::string features;  // comma-separated part-of-speech text
};

// Feature values by name ("kCRF_pron", ...); a name never set reads as "*".
class AccentFeatureMap {
 public:
  void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  const std::string& Get(const std::string& key) const;

  // "kCRF_orth", "kCRF_pos" and the number and counter marks.
  void AddSurfaceFeatures(const std::string& surface, const std::string& pos);
  // "kCRF_pron", the mora count and morae, the accent type and its place in the word. An accent
  // text that is not a number is logged and ends the features there.
  void AddPronunciationFeatures(const std::string& hiragana, const std::string& accent);

 private:
  std::unordered_map<std::string, std::string> values_;
};

class ALFeaturesInterface {
 public:
  virtual ~ALFeaturesInterface() = default;
  // Replaces `columns` with the word's columns, "*" where a value is missing. Always true.
  virtual bool Extract(const AccentLabelerInput& input,
                       std::vector<std::string>* columns) const = 0;
  // The template text, a line feed after every line.
  virtual std::string CreateTemplate() const = 0;
};

class ALFeaturesForKiru : public ALFeaturesInterface {
 public:
  static constexpr int kColumns = 18;
  bool Extract(const AccentLabelerInput& input, std::vector<std::string>* columns) const override;
  std::string CreateTemplate() const override;
};

class ALFeaturesFromUniDic : public ALFeaturesInterface {
 public:
  static constexpr int kColumns = 30;
  bool Extract(const AccentLabelerInput& input, std::vector<std::string>* columns) const override;
  std::string CreateTemplate() const override;
};

}  // namespace speech::tts::japanese
