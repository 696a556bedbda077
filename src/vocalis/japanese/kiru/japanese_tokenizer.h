// Splits Japanese text into words with their readings and part-of-speech texts: a lattice of the
// dictionary's words, unknown words and kanji numerals over the text, and the cheapest path
// through it under the connection costs.
//
//   JapaneseSegmenter segmenter;
//   if (segmenter.Init(image, size) && segmenter.Segment(text, {}, &records)) ...
//
// Callers may pin word boundaries, forbid them, or give the reading of a span. One thread at a
// time uses a tokenizer; the dataset image must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/japanese/kiru/connector.h"
#include "vocalis/japanese/kiru/dataset_reader.h"
#include "vocalis/japanese/kiru/dictionary.h"
#include "vocalis/japanese/kiru/reverse_codec.h"

namespace speech::kiru {

struct SegmentConstraint {
  enum Kind : int32_t { BOUNDARY = 0, NO_BOUNDARY = 1, READING = 2 };
  int32_t kind = BOUNDARY;  // any other value acts as NO_BOUNDARY
  int32_t position = 0;     // a byte offset
  int32_t length = 0;       // READING only
  std::string reading;      // READING only
};

struct SegmentRecord {
  std::string surface;
  std::string reading;  // with "_" and the accent type when the word has one
  std::string left_features;
  std::string right_features;
};

struct LatticeNode {
  enum Type { kWord = 0, kBos = 1, kEos = 2 };

  LatticeNode* prev = nullptr;        // the best predecessor
  LatticeNode* next = nullptr;        // the fixed successor inside a forced chain
  LatticeNode* bnext = nullptr;       // the next node that begins where this one does
  LatticeNode* enext = nullptr;       // the next node that ends where this one does
  LatticeNode* fixed_prev = nullptr;  // the fixed predecessor inside a forced chain
  uint16_t rid = 0;
  uint16_t lid = 0;
  uint32_t begin = 0;  // byte positions
  uint32_t end = 0;
  int32_t wcost = 0;
  int32_t cost = 0;  // of the best path up to and including this node
  Type type = kWord;
  std::string_view key;
  std::string value;
};

class JapaneseTokenizer {
 public:
  static constexpr int32_t kUnknownCost = 100000;
  static constexpr int32_t kForbiddenCost = 0x7FFFFF;
  static constexpr int32_t kMaxPathCost = 0x3FFFFFFF;
  static constexpr int32_t kFirstNumeralCost = 550;

  // Reads the dataset image, which must outlive the tokenizer. Failures are logged. Whatever the
  // segmenting would trust is checked here: an image whose connection matrix lacks an id of its
  // dictionary or rules, or whose dictionary has a surface that is not whole characters or a
  // token list beyond its array, is refused.
  bool Init(const char* image, size_t size, std::unique_ptr<ReverseDictionaryCodec> codec);

  // Replaces `records` with the words of the UTF-8 `text`; false, logged, for an empty text.
  // Constraints are taken in ascending order of position; one out of order or outside the text is
  // ignored.
  bool Tokenize(std::string_view text, const std::vector<SegmentConstraint>& constraints,
                std::vector<SegmentRecord>* records);

 private:
  class NodeListBuilder;

  LatticeNode* NewNode();
  void ResetLattice(std::string_view text);
  void Insert(uint32_t position, const std::vector<LatticeNode*>& nodes);
  bool EndsAt(uint32_t position) const { return end_nodes_[position] != nullptr; }
  std::vector<LatticeNode*> LookUpWords(uint32_t begin, uint32_t end);
  LatticeNode* KatakanaNode(uint32_t begin, uint32_t end);
  LatticeNode* UnknownNode(uint32_t begin, uint32_t end);
  void AddWords(uint32_t begin, uint32_t end);
  void AddNumerals(uint32_t begin, uint32_t end);
  void AddReadingSpan(uint32_t begin, uint32_t end, const std::string& reading);
  void LinkChain(const std::vector<LatticeNode*>& chain);
  void Viterbi();
  bool Output(std::vector<SegmentRecord>* records) const;
  std::string PosText(uint16_t id) const;
  int Transition(const LatticeNode* left, const LatticeNode* right) const;

  std::unique_ptr<ReverseDictionaryCodec> codec_;
  DatasetImage dataset_;
  Dictionary dictionary_;
  Connector connector_;
  uint16_t number_id_ = 0;
  uint16_t kanji_number_id_ = 0;
  uint16_t counter_id_ = 0;
  uint16_t span_id_ = 0;
  bool initialized_ = false;

  // The lattice of the current text, held by the tokenizer itself and reused from text to text.
  std::string_view text_;
  std::vector<LatticeNode*> begin_nodes_;
  std::vector<LatticeNode*> end_nodes_;
  std::vector<bool> forbidden_;  // positions where no word may end
  std::vector<bool> boundary_;   // positions where records must split
  std::deque<LatticeNode> store_;
  size_t used_nodes_ = 0;
  LatticeNode* bos_ = nullptr;
  LatticeNode* eos_ = nullptr;
};

class JapaneseSegmenter {
 public:
  // Replaces any earlier tokenizer. The image must outlive the segmenter.
  bool Init(const char* image, size_t size);
  bool Segment(std::string_view text, const std::vector<SegmentConstraint>& constraints,
               std::vector<SegmentRecord>* records);

 private:
  std::unique_ptr<JapaneseTokenizer> tokenizer_;
};

}  // namespace speech::kiru
