#include "vocalis/japanese/crf_tagger/tagger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "base/c_locale.h"
#include "vocalis/japanese/crf_tagger/param.h"

namespace speech::crf_tagger {
namespace {

// The lowest score: below any sum of weights.
constexpr double kMinusInfinity = -1e37;
// The most bytes that follow the first of one UTF-8 character.
constexpr size_t kMaxFollowingBytes = 5;

// Terms further apart than this many nats leave the larger one as it is.
constexpr double kLogSumCutoff = 50.0;

double logsumexp(double a, double b, bool first) {
  if (first) return b;
  const double hi = std::max(a, b);
  const double lo = std::min(a, b);
  return hi > lo + kLogSumCutoff ? hi : hi + std::log(std::exp(lo - hi) + 1.0);
}

// Six decimals in fixed notation, whatever the process's locale.
void AppendNumber(double value, std::string* out) {
  base::ScopedCLocale c_locale;
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%f", value);
  *out += buffer;
}

// A place in this file, named by its path within the sources: the compiler's name for the file is
// the path that the build happened to use.
std::string Location(int line) {
  return "vocalis/japanese/crf_tagger/tagger.cc(" + std::to_string(line) + ")";
}

}  // namespace

void Allocator::clear() {
  feature_cache.clear();
  chars.free();
  paths.free();
  nodes.free();
}

Tagger::Tagger(DecoderFeatureIndex* index, int nbest, int verbose) {
  setModel(index, nbest, verbose);
}

bool Tagger::fail(const std::string& text) {
  what_ = text;
  return false;
}

bool Tagger::openWithArgs(int argc, const char* const* argv) {
  Param param;
  if (!param.open(argc, argv, TaggerOptions())) {
    return fail(Location(__LINE__) + ") [param.open(argc, argv, long_options)] " + param.what());
  }
  return open(param);
}

bool Tagger::openWithArgString(const char* text) {
  Param param;
  if (!param.open(text, TaggerOptions())) {
    return fail(Location(__LINE__) + ") [param.open(arg, long_options)] " + param.what());
  }
  return open(param);
}

bool Tagger::open(const Param& param) {
  if (param.has("help") || param.has("version")) {
    std::cout << (param.has("help") ? param.help(TaggerOptions()) : "crf_tagger 1.0\n");
    return false;
  }
  close();
  nbest_ = param.getInt("nbest");
  vlevel_ = param.getInt("verbose");
  const double cost_factor = param.getFloat("cost-factor");
  if (!(cost_factor > 0)) return fail("cost factor must be positive");
  auto index = std::make_unique<DecoderFeatureIndex>();
  if (!index->openFromFile(param.getString("model"))) {
    return fail("cannot open the model " + param.getString("model"));
  }
  index->setCostFactor(cost_factor);
  owned_index_ = std::move(index);
  feature_index_ = owned_index_.get();
  ysize_ = feature_index_->ysize();
  allocator_ = std::make_unique<Allocator>();
  return true;
}

void Tagger::close() {
  clear();
  owned_index_.reset();
  feature_index_ = nullptr;
  allocator_.reset();
}

void Tagger::setModel(DecoderFeatureIndex* index, int nbest, int verbose) {
  clear();
  owned_index_.reset();
  feature_index_ = index;
  nbest_ = nbest;
  vlevel_ = verbose;
  ysize_ = index->ysize();
  if (!allocator_) allocator_ = std::make_unique<Allocator>();
}

const std::vector<float>* Tagger::weightVector() const {
  return feature_index_ ? feature_index_->weightVector() : nullptr;
}

void Tagger::setCostFactor(double factor) {
  if (feature_index_ && factor > 0) feature_index_->setCostFactor(factor);
}

double Tagger::costFactor() const { return feature_index_ ? feature_index_->costFactor() : 0; }

bool Tagger::addColumns(size_t count, const char* const* columns) {
  if (!allocator_) return fail("no model");
  // The caller's texts may not outlive the call: the token keeps copies from the character store.
  std::vector<const char*> copies;
  copies.reserve(count);
  for (size_t c = 0; c < count; ++c) {
    const size_t length = strlen(columns[c]);
    char* copy = allocator_->chars.alloc(length + 1);
    memcpy(copy, columns[c], length + 1);
    copies.push_back(copy);
  }
  return addToken(count, copies.data());
}

bool Tagger::addToken(size_t count, const char* const* columns) {
  if (!feature_index_) return fail("no model");
  if (count < feature_index_->xsize()) {
    return fail(Location(__LINE__) + ") [false] # x is small: size=" + std::to_string(count) +
                " xsize=" + std::to_string(feature_index_->xsize()));
  }
  x_.emplace_back(columns, columns + count);
  answer_.push_back(0);
  result_.push_back(0);
  node_.emplace_back(ysize_, nullptr);
  return true;
}

bool Tagger::addLine(const char* line) {
  if (!allocator_) return fail("no model");
  const size_t length = strlen(line);
  char* copy = allocator_->chars.alloc(length + 1);
  memcpy(copy, line, length + 1);
  std::vector<const char*> columns;
  char* p = copy;
  while (*p != '\0' && columns.size() < kMaxColumns) {
    while (*p == '\t' || *p == ' ') *p++ = '\0';
    if (*p == '\0') break;
    columns.push_back(p);
    while (*p != '\0' && *p != '\t' && *p != ' ') ++p;
  }
  return addToken(columns.size(), columns.data());
}

void Tagger::clear() {
  if (allocator_) allocator_->clear();
  x_.clear();
  node_.clear();
  // Penalties belong to the tagger, not to the sentence: they stay until they are set again, and
  // a row beyond the next sentence's tokens is never read.
  answer_.clear();
  result_.clear();
  cost_ = 0;
  Z_ = 0;
  feature_id_ = 0;
  agenda_ = {};
}

const char* Tagger::labelName(size_t label) const {
  return feature_index_->labelName(label).c_str();
}

double Tagger::marginal(size_t i, size_t j) const {
  const Node* n = node_[i][j];
  return std::exp(n->alpha + n->beta - n->cost - Z_);
}

double Tagger::sequenceProbability() const { return std::exp(-(cost_ + Z_)); }

void Tagger::setPenalty(size_t i, size_t j, double value) {
  // Rows for tokens added since the last set start at 0. A row set under a model of fewer labels
  // grows to this one's labels.
  penalty_.resize(std::max(penalty_.size(), std::max(x_.size(), i + 1)),
                  std::vector<double>(ysize_, 0.0));
  std::vector<double>& row = penalty_[i];
  row.resize(std::max(row.size(), std::max(ysize_, j + 1)), 0.0);
  row[j] = value;
}

double Tagger::penalty(size_t i, size_t j) const {
  return i < penalty_.size() && j < penalty_[i].size() ? penalty_[i][j] : 0.0;
}

bool Tagger::parse() {
  if (!feature_index_) return fail("no model");
  feature_id_ = allocator_->feature_cache.size();
  std::string error;
  if (!feature_index_->buildFeatures(x_, &allocator_->feature_cache, &error)) {
    return fail(Location(__LINE__) + ") [feature_index_->buildFeatures(this)] " + error);
  }
  if (x_.empty()) return true;
  computeCosts();
  if (nbest_ != 0 || vlevel_ != 0) forwardBackward();
  viterbi();
  if (nbest_ != 0) startNbest();
  return true;
}

void Tagger::makeLattice() {
  allocator_->nodes.free();
  allocator_->paths.free();
  const FeatureCache& cache = allocator_->feature_cache;
  size_t list = feature_id_;
  for (size_t p = 0; p < x_.size(); ++p, ++list) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = allocator_->nodes.alloc();
      n->x = static_cast<uint32_t>(p);
      n->y = static_cast<uint16_t>(j);
      n->fvector = cache[list];
      node_[p][j] = n;
    }
  }
  // Edges are ordered by left label first, right label second.
  for (size_t p = 1; p < x_.size(); ++p, ++list) {
    for (size_t j = 0; j < ysize_; ++j) {
      for (size_t i = 0; i < ysize_; ++i) {
        Path* path = allocator_->paths.alloc();
        path->lnode = node_[p - 1][j];
        path->rnode = node_[p][i];
        path->fvector = cache[list];
        path->lnode->rpath.push_back(path);
        path->rnode->lpath.push_back(path);
      }
    }
  }
}

void Tagger::computeCosts() {
  makeLattice();
  for (size_t p = 0; p < x_.size(); ++p) {
    for (size_t j = 0; j < ysize_; ++j) {
      Node* n = node_[p][j];
      feature_index_->computeNodeCost(n);
      for (Path* path : n->lpath) feature_index_->computePathCost(path);
      n->cost += penalty(p, j);
    }
  }
}

void Tagger::forwardBackward() {
  for (size_t p = 0; p < x_.size(); ++p) {
    for (Node* n : node_[p]) {
      double alpha = 0;
      bool first = true;
      for (const Path* path : n->lpath) {
        alpha = logsumexp(alpha, path->cost + path->lnode->alpha, first);
        first = false;
      }
      n->alpha = alpha + n->cost;
    }
  }
  for (size_t p = x_.size(); p-- > 0;) {
    for (Node* n : node_[p]) {
      double beta = 0;
      bool first = true;
      for (const Path* path : n->rpath) {
        beta = logsumexp(beta, path->cost + path->rnode->beta, first);
        first = false;
      }
      n->beta = beta + n->cost;
    }
  }
  Z_ = 0;
  for (size_t j = 0; j < ysize_; ++j) Z_ = logsumexp(Z_, node_[0][j]->beta, j == 0);
}

void Tagger::viterbi() {
  for (size_t p = 0; p < x_.size(); ++p) {
    for (Node* n : node_[p]) {
      const Node* best = nullptr;
      double score = kMinusInfinity;
      for (const Path* path : n->lpath) {
        const double candidate = path->cost + path->lnode->bestCost + n->cost;
        if (candidate > score) {
          score = candidate;
          best = path->lnode;
        }
      }
      n->prev = best;
      n->bestCost = best ? score : n->cost;
    }
  }
  const Node* best = nullptr;
  double score = kMinusInfinity;
  for (const Node* n : node_.back()) {
    if (n->bestCost > score) {
      score = n->bestCost;
      best = n;
    }
  }
  for (const Node* n = best; n != nullptr; n = n->prev) result_[n->x] = n->y;
  cost_ = best ? -best->bestCost : 0;
}

void Tagger::startNbest() {
  if (!nbest_freelist_) nbest_freelist_ = std::make_unique<FreeList<QueueElement>>(kQueueBlock);
  nbest_freelist_->free();
  agenda_ = {};
  for (const Node* n : node_.back()) {
    QueueElement* e = nbest_freelist_->alloc();
    e->node = n;
    e->fx = -n->bestCost;
    e->gx = -n->cost;
    agenda_.push(e);
  }
}

bool Tagger::next() {
  while (!agenda_.empty()) {
    const QueueElement* top = agenda_.top();
    agenda_.pop();
    const Node* rnode = top->node;
    if (rnode->x == 0) {
      for (const QueueElement* e = top; e != nullptr; e = e->next) result_[e->node->x] = e->node->y;
      cost_ = top->gx;
      return true;
    }
    for (const Path* path : rnode->lpath) {
      QueueElement* e = nbest_freelist_->alloc();
      e->node = path->lnode;
      e->next = top;
      e->gx = top->gx - (path->lnode->cost + path->cost);
      e->fx = top->gx - (path->lnode->bestCost + path->cost);
      agenda_.push(e);
    }
  }
  return false;
}

void Tagger::appendRows() {
  for (size_t i = 0; i < x_.size(); ++i) {
    for (const char* column : x_[i]) (os_ += column) += '\t';
    os_ += labelNameAt(i);
    if (vlevel_ != 0) {
      os_ += '/';
      AppendNumber(marginalOfResult(i), &os_);
    }
    if (vlevel_ > 1) {
      for (size_t j = 0; j < ysize_; ++j) {
        ((os_ += '\t') += labelName(j)) += '/';
        AppendNumber(marginal(i, j), &os_);
      }
    }
    os_ += '\n';
  }
  os_ += '\n';
}

const char* Tagger::toString() {
  os_.clear();
  if (nbest_ != 0) {
    for (int i = 0; i < nbest_ && next(); ++i) {
      os_ += "# " + std::to_string(i) + " ";
      AppendNumber(sequenceProbability(), &os_);
      os_ += '\n';
      appendRows();
    }
  } else {
    if (vlevel_ != 0) {
      os_ += "# ";
      AppendNumber(sequenceProbability(), &os_);
      os_ += '\n';
    }
    appendRows();
  }
  return os_.c_str();
}

const char* Tagger::toStringInto(char* out, size_t out_size) {
  toString();
  if (out_size == 0) return out;
  // Always ended, so that a cut text is still read as a string and not past the buffer; a cut
  // never splits a character.
  size_t copied = std::min(out_size - 1, os_.size());
  if (copied < os_.size()) {
    const size_t least = copied > kMaxFollowingBytes ? copied - kMaxFollowingBytes : 0;
    while (copied > least && (static_cast<uint8_t>(os_[copied]) & 0xC0) == 0x80) --copied;
  }
  memcpy(out, os_.data(), copied);
  out[copied] = '\0';
  return out;
}

bool Tagger::readSentence(const char* text, size_t length) {
  // Each call tags the sentence it reads alone: tokens left from an earlier call would otherwise be
  // tagged again in front of it.
  clear();
  size_t start = 0;
  while (start < length) {
    const char* end = static_cast<const char*>(memchr(text + start, '\n', length - start));
    const size_t stop = end ? end - text : length;
    const std::string line(text + start, stop - start);
    start = stop + 1;
    if (line.size() >= kMaxLineLength) {
      std::cerr << "Line is too long:" << line << '\n';
      continue;
    }
    if (line.empty() || line[0] == ' ' || line[0] == '\t') break;
    if (!addLine(line.c_str())) return false;
  }
  return true;
}

const char* Tagger::parseText(const char* text) { return parseText(text, strlen(text)); }

const char* Tagger::parseText(const char* text, size_t length) {
  if (!readSentence(text, length) || !parse()) return nullptr;
  return toString();
}

const char* Tagger::parseTextInto(const char* text, size_t length, char* out, size_t out_size) {
  if (!readSentence(text, length) || !parse() || empty()) return nullptr;
  toString();
  if (out_size <= os_.size() + 1) return nullptr;
  memcpy(out, os_.c_str(), os_.size() + 1);
  return out;
}

}  // namespace speech::crf_tagger
