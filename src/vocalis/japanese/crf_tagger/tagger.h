// Labels a sentence with a trained linear-chain conditional random field: the best label sequence,
// the marginal probability of each label, and on request the n best sequences.
//
//   std::unique_ptr<Tagger> tagger = model->createTagger();
//   tagger->addLine("word\tnoun");
//   ...
//   if (tagger->parse()) use(tagger->labelNameAt(0));
//
// Scores are higher for better sequences: weights are rewards, not penalties. A tagger belongs to
// one thread; several may share one model. Failures return false or null, with the reason in
// what().
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "vocalis/japanese/crf_tagger/feature_index.h"
#include "vocalis/japanese/crf_tagger/free_list.h"
#include "vocalis/japanese/crf_tagger/lattice.h"

namespace speech::crf_tagger {

// The per-tagger stores, recycled by clear().
struct Allocator {
  static constexpr size_t kCharBlock = 8192;
  static constexpr size_t kPathBlock = 131072;
  static constexpr size_t kNodeBlock = 8192;

  void clear();

  FeatureCache feature_cache;
  FreeList<char> chars{kCharBlock};
  FreeList<Path> paths{kPathBlock};
  FreeList<Node> nodes{kNodeBlock};
};

// The tagger's only implementation, so no abstract tagger interface stands over it.
class Tagger {
 public:
  static constexpr size_t kMaxColumns = 8192;
  static constexpr size_t kMaxLineLength = 8192;

  // Shares `index`, which must outlive the tagger.
  Tagger(DecoderFeatureIndex* index, int nbest, int verbose);
  Tagger() = default;
  ~Tagger() { close(); }
  Tagger(const Tagger&) = delete;
  Tagger& operator=(const Tagger&) = delete;

  // Opens the file of option "model" into an index of the tagger's own (see TaggerOptions()).
  bool openWithArgs(int argc, const char* const* argv);
  bool openWithArgString(const char* text);
  void close();

  // Shares a model's index, n-best count and verbosity.
  void setModel(DecoderFeatureIndex* index, int nbest, int verbose);

  // A token of at least xsize() columns; the texts are copied. False for fewer columns.
  bool addColumns(size_t count, const char* const* columns);
  // A token given as a line, its columns separated by tabs or spaces.
  bool addLine(const char* line);

  // Builds the lattice and finds the best sequence; with an n-best count or verbosity also the
  // marginals, with an n-best count also the agenda for next(). True for an empty sentence.
  bool parse();
  // The next best sequence into the result; the first call after parse() repeats the best one.
  bool next();
  void clear();

  // Reads one sentence of lines, up to an empty one or one that starts with a blank, parses it and
  // returns the output of toString(); null on failure.
  const char* parseText(const char* text);
  const char* parseText(const char* text, size_t length);
  // As parseText() into `out`, with a terminator; null when nothing was added or it does not fit.
  const char* parseTextInto(const char* text, size_t length, char* out, size_t out_size);
  // Each token's columns, a tab and its label; an empty line after the sentence.
  const char* toString();
  // toString() into `out`: as much as fits before a terminator, cut at a whole character; a
  // buffer of size 0 is left alone.
  const char* toStringInto(char* out, size_t out_size);

  const std::vector<float>* weightVector() const;
  void setVerboseLevel(int level) { vlevel_ = level; }
  int verboseLevel() const { return vlevel_; }
  void setCostFactor(double factor);
  double costFactor() const;
  void setNbest(int nbest) { nbest_ = nbest; }
  int nbest() const { return nbest_; }

  size_t size() const { return x_.size(); }
  size_t xsize() const { return feature_index_ ? feature_index_->xsize() : 0; }
  size_t featureCount() const { return feature_index_ ? feature_index_->maxid() : 0; }
  size_t labelCount() const { return ysize_; }
  bool empty() const { return x_.empty(); }

  uint16_t resultLabel(size_t i) const { return result_[i]; }
  uint16_t answerLabel(size_t i) const { return answer_[i]; }
  uint16_t label(size_t i) const { return result_[i]; }
  const char* labelNameAt(size_t i) const { return labelName(result_[i]); }
  const char* labelName(size_t label) const;
  const char* column(size_t i, size_t c) const { return x_[i][c]; }
  const char* const* columns(size_t i) const { return x_[i].data(); }

  double marginal(size_t i, size_t j) const;
  double marginalOfResult(size_t i) const { return marginal(i, result_[i]); }
  double sequenceProbability() const;
  double normalizer() const { return Z_; }
  double resultCost() const { return cost_; }

  // An additive cost per node, 0 until set.
  void setPenalty(size_t i, size_t j, double value);
  double penalty(size_t i, size_t j) const;

  double alpha(size_t i, size_t j) const { return node_[i][j]->alpha; }
  double beta(size_t i, size_t j) const { return node_[i][j]->beta; }
  double emissionCost(size_t i, size_t j) const { return node_[i][j]->cost; }
  double nextTransitionCost(size_t i, size_t j, size_t k) const {
    return node_[i][j]->rpath[k]->cost;
  }
  double prevTransitionCost(size_t i, size_t j, size_t k) const {
    return node_[i][j]->lpath[k]->cost;
  }
  double bestCost(size_t i, size_t j) const { return node_[i][j]->bestCost; }
  const int* emissionFeatures(size_t i, size_t j) const { return node_[i][j]->fvector; }
  const int* nextTransitionFeatures(size_t i, size_t j, size_t k) const {
    return node_[i][j]->rpath[k]->fvector;
  }
  const int* prevTransitionFeatures(size_t i, size_t j, size_t k) const {
    return node_[i][j]->lpath[k]->fvector;
  }

  const char* what() const { return what_.c_str(); }

 private:
  struct QueueElement {
    const Node* node = nullptr;
    const QueueElement* next = nullptr;
    double fx = 0;  // cost so far plus the best completion
    double gx = 0;  // cost so far
  };
  struct LargerEstimate {
    bool operator()(const QueueElement* a, const QueueElement* b) const { return a->fx > b->fx; }
  };
  static constexpr size_t kQueueBlock = 128;

  bool fail(const std::string& text);
  bool open(const class Param& param);
  bool readSentence(const char* text, size_t length);
  void makeLattice();
  void computeCosts();
  void forwardBackward();
  void viterbi();
  void startNbest();
  void appendRows();
  // Adds a token whose column texts already live in the character store.
  bool addToken(size_t count, const char* const* columns);

  std::unique_ptr<DecoderFeatureIndex> owned_index_;
  DecoderFeatureIndex* feature_index_ = nullptr;
  std::unique_ptr<Allocator> allocator_;
  int vlevel_ = 0;
  int nbest_ = 0;
  size_t ysize_ = 0;
  double cost_ = 0;
  double Z_ = 0;
  size_t feature_id_ = 0;  // the sentence's first feature-cache list
  Rows x_;
  std::vector<std::vector<Node*>> node_;
  std::vector<std::vector<double>> penalty_;
  std::vector<uint16_t> answer_;
  std::vector<uint16_t> result_;
  std::string what_;
  std::string os_;
  std::priority_queue<QueueElement*, std::vector<QueueElement*>, LargerEstimate> agenda_;
  std::unique_ptr<FreeList<QueueElement>> nbest_freelist_;
};

}  // namespace speech::crf_tagger
