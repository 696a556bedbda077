// A trained model's features: the label set, the feature templates, the dictionary from expanded
// feature strings to ids, and the fixed-point weights. Read once, then shared read-only by taggers.
//
// Model file, little-endian, without padding: int32 version (100 to 199), int32 type (ignored),
// float64 cost factor, int32 weight count, int32 columns per token, int32 label count and the
// labels, int32 unigram count and the unigram templates, int32 bigram count and the bigram
// templates (each string an int32 length and its bytes), a MarisaKeyValueTrie from feature string
// to id and a FixedPointCoderArray of the weights.
//
// A template is text in which "%x[row,column]" stands for the given column of the token `row`
// places away (-8 to 8). A unigram feature id f weighs f + y for label y; a bigram one
// f + y(left) * labels + y(right).
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/japanese/crf_tagger/free_list.h"
#include "vocalis/japanese/crf_tagger/lattice.h"
#include "vocalis/storage/fixed_point_coder_array.h"
#include "vocalis/storage/marisa_key_value_trie.h"

namespace speech::crf_tagger {

// The tokens of a sentence: each a row of column texts.
using Rows = std::vector<std::vector<const char*>>;

// The feature-id lists of a tagger's sentences, each ending in -1.
class FeatureCache {
 public:
  static constexpr size_t kBlockSize = 131072;

  void add(const std::vector<int>& ids);
  size_t size() const { return lists_.size(); }
  const int* operator[](size_t index) const { return lists_[index]; }
  void clear();

 private:
  FreeList<int> ids_{kBlockSize};
  std::vector<const int*> lists_;
};

// The only kind of feature index that decoding uses, so no base class stands over it.
class DecoderFeatureIndex {
 public:
  static constexpr int kVersion = 100;
  static constexpr int kMaxRowOffset = 8;

  // Read the model; a failure logs the step that failed and leaves the index unusable.
  bool OpenFromFileResource(tts::FileResource* fr);
  bool openFromFile(const std::string& path);
  bool openFromArray(const char* buffer, int64_t size);

  // Expands `templ` at `position` of `rows`. False, with the reason in `error`, on a malformed
  // reference, a row offset beyond 8 or a column the model has not.
  bool applyRule(std::string_view templ, size_t position, const Rows& rows, std::string* output,
                 std::string* error) const;

  // The id of a feature string, -1 when the model does not know it.
  int featureId(std::string_view feature) const;

  // Appends the unigram ids of every position, then the bigram ids of every position from the
  // second, each list ending in -1, to `cache`.
  bool buildFeatures(const Rows& rows, FeatureCache* cache, std::string* error) const;

  void computeNodeCost(Node* node) const;
  void computePathCost(Path* path) const;

  // Decodes every weight once, for speed at 4 bytes a weight; until then weights are decoded on
  // each use. Must finish before taggers run.
  bool decodeWeights();

  // The weight of a feature id; 0, logged, for one the model does not have.
  float weightAt(int64_t index) const;

  const std::vector<float>* weightVector() const { return weights_.empty() ? nullptr : &weights_; }
  uint32_t maxid() const { return maxid_; }
  uint32_t xsize() const { return xsize_; }
  size_t ysize() const { return y_.size(); }
  const std::string& labelName(size_t label) const { return y_[label]; }
  const std::string& templateText() const { return templateText_; }
  // The index's own error text, added to a model's when the model cannot be read.
  std::string what() const { return what_.str(); }
  double costFactor() const { return cost_factor_; }
  void setCostFactor(double factor) { cost_factor_ = factor; }

 private:
  float weightSum(const int* fvector, int64_t offset) const;

  uint32_t maxid_ = 0;
  std::vector<float> weights_;
  double cost_factor_ = 1.0;
  uint32_t xsize_ = 0;
  std::vector<std::string> unigram_templs_;
  std::vector<std::string> bigram_templs_;
  std::vector<std::string> y_;
  std::string templateText_;
  std::ostringstream what_;
  fenra::MarisaKeyValueTrie trie_;
  fenra::FixedPointCoderArray fpc_;
  // The file whose memory the trie and the weights may borrow.
  std::unique_ptr<tts::FileResource> file_;
};

}  // namespace speech::crf_tagger
