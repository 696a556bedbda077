// The Japanese tokenizer over the kiru dictionary: texts are normalised, segmented into dictionary
// words with readings, accent types and part-of-speech texts, and every word becomes a WORD token
// whose id is its hiragana reading, "_" and its accent type (かわ_2). Runs of number-like words go
// back to the "TOKENIZE" grammar, which reads numbers, dates, units and symbols.
//
// One tokenizer is built for a voice and shared by every pipeline. Its segmenter keeps the lattice
// of the text being read, so calls from several threads take turns at it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/framework/threads/mutex.h"
#include "vocalis/japanese/kiru/japanese_tokenizer.h"
#include "vocalis/japanese/tokenizer/tokenizer_grm.h"

namespace speech::tts::japanese {

class JapaneseTokenizerKiru : public TokenizerGrm {
 public:
  JapaneseTokenizerKiru() : TokenizerGrm("japanese_tokenizer_kiru") {}

  // Copies the dictionary image and opens the segmenter over the copy, unless an earlier call has
  // done so; then needs the rule "TOKENIZE". Logs "Failed to initialize Kiru segmenter." and fails
  // when the image does not open.
  bool Init(const GrmManager* manager, std::string_view image);

  bool TokenizeInputs(const std::vector<InputText>& inputs, Utterance* utterance,
                      TextnormDiagnostics* record) const override;

  // The text as the segmenter takes it: stripped, NFKC-normalised, dashes unified and a few
  // separators between digits, letters and kana resolved. When normalisation is unavailable the
  // stripped text is kept.
  static std::string NormalizeTokenizerInput(std::string_view text);

  // Word boundaries after digits, and none inside Latin words, digit runs or kana with a small kana
  // or long-vowel mark after them; ascending byte positions.
  static std::vector<kiru::SegmentConstraint> ComputeBoundaryConstraints(std::string_view text);

  // The combined text of the non-empty normalised inputs and its constraints: a READING over an
  // input that carries a pronunciation, else the input's word boundaries, at byte positions of
  // the combined text.
  static void BuildSegmenterInput(const std::vector<InputText>& inputs, std::string* text,
                                  std::vector<kiru::SegmentConstraint>* constraints);

  // Reading "行" after a place name as ゆき (行く).
  static void FixIkuReading(std::vector<kiru::SegmentRecord>* records);

  // Whether the record belongs to a number group that the grammar should read.
  static bool IsNumericPart(const kiru::SegmentRecord& record);

  // The hiragana reading and accent of a record: from its "reading_accent" reading, its reading,
  // or its surface read as kana; false when none is a valid reading.
  static bool GetRecordPronunciationAndAccent(const kiru::SegmentRecord& record,
                                              std::string* reading, int32_t* accent);

 private:
  bool Segment(std::string_view text, const std::vector<kiru::SegmentConstraint>& constraints,
               std::vector<kiru::SegmentRecord>* records) const;
  void AddWordToken(const kiru::SegmentRecord& record, Utterance* utterance,
                    TextnormDiagnostics* record_log) const;
  void AddNumberGroupTokens(const std::vector<const kiru::SegmentRecord*>& group,
                            const kiru::SegmentRecord* next, Utterance* utterance,
                            TextnormDiagnostics* record_log) const;
  // The one part-of-speech text that segmenting the name alone gives all its words.
  bool LookupWordFeatures(const std::string& name, std::string* features) const;

  // The segmenter reads the image in place, in whole 64-bit words.
  std::vector<uint64_t> image_;
  mutable kiru::JapaneseSegmenter segmenter_;
  mutable sarno::Mutex segmenter_mutex_;  // The segmenter's lattice serves one text at a time.
  bool segmenter_ready_ = false;
};

}  // namespace speech::tts::japanese
