#include "vocalis/japanese/crf_tagger/feature_index.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/file/memory_file_resource.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/storage/stored_bytes.h"

namespace speech::crf_tagger {
namespace {

using fenra::ReadField;

// Label ids are 16-bit.
constexpr int32_t kMaxLabels = std::numeric_limits<uint16_t>::max() + 1;

// Reads `count` strings; the count is checked against nothing else, since each string is.
bool ReadStrings(tts::FileResource* fr, int32_t count, std::vector<std::string>* strings) {
  strings->clear();
  for (int32_t i = 0; i < count; ++i) {
    std::string text;
    if (!tts::ReadString(fr, &text)) return false;
    strings->push_back(std::move(text));
  }
  return true;
}

// Beyond every row offset and every column: a model's column count is a non-negative int.
constexpr int64_t kTooLarge = std::numeric_limits<int>::max();

// "%x[row,column]" at `text`, which starts after the "%x". Moves `text` past the "]".
bool ParseReference(std::string_view* text, int* row, int* column) {
  std::string_view rest = *text;
  if (rest.empty() || rest[0] != '[') return false;
  rest.remove_prefix(1);
  const bool negative = !rest.empty() && rest[0] == '-';
  if (negative) rest.remove_prefix(1);
  // Every digit is read, leading zeros included; a value too large for any row or column is held
  // at kTooLarge, which the range checks refuse, so that a long number cannot overflow.
  auto parse_digits = [&rest](int* value) {
    size_t n = 0;
    int64_t sum = 0;
    while (n < rest.size() && base::IsAsciiDigit(rest[n])) {
      sum = std::min(kTooLarge, sum * 10 + (rest[n] - '0'));
      ++n;
    }
    rest.remove_prefix(n);
    *value = static_cast<int>(sum);
    return n > 0;
  };
  if (!parse_digits(row) || rest.empty() || rest[0] != ',') return false;
  rest.remove_prefix(1);
  if (!parse_digits(column) || rest.empty() || rest[0] != ']') return false;
  rest.remove_prefix(1);
  if (negative) *row = -*row;
  *text = rest;
  return true;
}

}  // namespace

void FeatureCache::add(const std::vector<int>& ids) {
  int* list = ids_.alloc(ids.size() + 1);
  std::copy(ids.begin(), ids.end(), list);
  list[ids.size()] = -1;
  lists_.push_back(list);
}

void FeatureCache::clear() {
  ids_.free();
  lists_.clear();
}

bool DecoderFeatureIndex::OpenFromFileResource(tts::FileResource* fr) {
  int32_t version = 0;
  REQUIRE_AS(ReadField(*fr, &version), "fr->read(&version_, sizeof(version_), 1) == 1");
  REQUIRE_AS(version / 100 == kVersion / 100, "version_ / 100 == version / 100");
  int32_t type = 0;
  REQUIRE_AS(ReadField(*fr, &type), "fr->read(&type, sizeof(type), 1) == 1");
  REQUIRE_AS(ReadField(*fr, &cost_factor_),
             "fr->read(&cost_factor_, sizeof(cost_factor_), 1) == 1");
  int32_t maxid = 0;
  int32_t xsize = 0;
  // A negative weight count or column count is no size at all and fails as its read.
  REQUIRE_AS(ReadField(*fr, &maxid) && maxid >= 0, "fr->read(&maxid_, sizeof(maxid_), 1) == 1");
  REQUIRE_AS(ReadField(*fr, &xsize) && xsize >= 0, "fr->read(&xsize_, sizeof(xsize_), 1) == 1");
  maxid_ = maxid;
  xsize_ = xsize;

  // Negative counts and a label set that a 16-bit label id cannot name, or that is empty and
  // would leave the decoder no node to end on, fail as the count's read.
  int32_t size = 0;
  REQUIRE_AS(ReadField(*fr, &size) && size > 0 && size <= kMaxLabels,
             "fr->read(&size, sizeof(size), 1) == 1");
  REQUIRE_AS(ReadStrings(fr, size, &y_), "speech::tts::ReadString(fr, &tag)");
  REQUIRE_AS(ReadField(*fr, &size) && size >= 0, "fr->read(&size, sizeof(size), 1) == 1");
  REQUIRE_AS(ReadStrings(fr, size, &unigram_templs_),
             "speech::tts::ReadString(fr, &unigram_template)");
  REQUIRE_AS(ReadField(*fr, &size) && size >= 0, "fr->read(&size, sizeof(size), 1) == 1");
  REQUIRE_AS(ReadStrings(fr, size, &bigram_templs_),
             "speech::tts::ReadString(fr, &bigram_template)");

  templateText_.clear();
  for (const std::string& templ : unigram_templs_) templateText_ += templ + "\n";
  for (const std::string& templ : bigram_templs_) templateText_ += templ + "\n";

  // A trie and weights in memory stay where they are; a clone keeps that memory alive.
  if (fr->is_memory()) file_ = fr->clone();
  REQUIRE_AS(trie_.Read(*fr), "trie_.Load(fr)");
  REQUIRE_AS(fpc_.Read(*fr), "fpc_.Load(fr)");
  // A model may claim more weights than it stores: those beyond the array weigh 0 when used, and
  // only decodeWeights, which must hold them all, fails on them.
  return true;
}

bool DecoderFeatureIndex::openFromFile(const std::string& path) {
  tts::SimpleFileResource fr;
  REQUIRE(fr.open(path));
  REQUIRE_AS(OpenFromFileResource(&fr), "OpenFromFileResource(fr.get())");
  return true;
}

bool DecoderFeatureIndex::openFromArray(const char* buffer, int64_t size) {
  tts::MemoryFileResourceImpl fr(buffer, size);
  REQUIRE_AS(OpenFromFileResource(&fr), "OpenFromFileResource(fr.get())");
  return true;
}

bool DecoderFeatureIndex::applyRule(std::string_view templ, size_t position, const Rows& rows,
                                    std::string* output, std::string* error) const {
  output->clear();
  while (!templ.empty()) {
    const size_t percent = templ.find('%');
    output->append(templ.substr(0, percent));
    if (percent == std::string_view::npos) break;
    templ.remove_prefix(percent + 1);
    int row = 0;
    int column = 0;
    if (templ.empty() || templ[0] != 'x') {
      *error = "unknown meta char: %";
      return false;
    }
    templ.remove_prefix(1);
    if (!ParseReference(&templ, &row, &column)) {
      *error = "invalid template reference";
      return false;
    }
    if (row < -kMaxRowOffset || row > kMaxRowOffset) {
      *error = "row is out of range: " + std::to_string(row);
      return false;
    }
    if (static_cast<uint32_t>(column) >= xsize_) {
      *error = "column is out of range: " + std::to_string(column);
      return false;
    }
    const int64_t at = static_cast<int64_t>(position) + row;
    if (at < 0) {
      *output += "_B-" + std::to_string(-at);
    } else if (at >= static_cast<int64_t>(rows.size())) {
      *output += "_B+" + std::to_string(at - static_cast<int64_t>(rows.size()) + 1);
    } else {
      *output += rows[at][column];
    }
  }
  return true;
}

int DecoderFeatureIndex::featureId(std::string_view feature) const {
  // Feature lists hold ints and end at -1: an id beyond an int could end a list early, so it is
  // read as absent (it lies beyond every weight of a readable model anyway).
  uint32_t id = 0;
  if (!trie_.Find(feature, &id) || id > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    return -1;
  }
  return static_cast<int>(id);
}

bool DecoderFeatureIndex::buildFeatures(const Rows& rows, FeatureCache* cache,
                                        std::string* error) const {
  std::string feature;
  std::vector<int> ids;
  auto add_position = [&](const std::vector<std::string>& templs, size_t position) {
    ids.clear();
    for (const std::string& templ : templs) {
      if (!applyRule(templ, position, rows, &feature, error)) return false;
      const int id = featureId(feature);
      if (id != -1) ids.push_back(id);
    }
    cache->add(ids);
    return true;
  };
  for (size_t p = 0; p < rows.size(); ++p) {
    if (!add_position(unigram_templs_, p)) return false;
  }
  for (size_t p = 1; p < rows.size(); ++p) {
    if (!add_position(bigram_templs_, p)) return false;
  }
  return true;
}

float DecoderFeatureIndex::weightAt(int64_t index) const {
  const int64_t available = weights_.empty() ? fpc_.num_values() : int64_t(weights_.size());
  if (index < 0 || index >= available) {
    fenra::FenraLog(fenra::kFenraError, "Index is out of boundary(%lld >= %lld).",
                    static_cast<long long>(index), static_cast<long long>(available));
    return 0;
  }
  if (!weights_.empty()) return weights_[index];
  float weight = 0;
  return fpc_.Get(static_cast<int>(index), &weight) ? weight : 0;
}

float DecoderFeatureIndex::weightSum(const int* fvector, int64_t offset) const {
  // Summed in single precision, as the model was trained.
  float sum = 0;
  for (const int* f = fvector; *f != -1; ++f) sum += weightAt(*f + offset);
  return sum;
}

void DecoderFeatureIndex::computeNodeCost(Node* node) const {
  node->cost = cost_factor_ * static_cast<double>(weightSum(node->fvector, node->y));
}

void DecoderFeatureIndex::computePathCost(Path* path) const {
  const int64_t offset = int64_t{path->lnode->y} * static_cast<int64_t>(y_.size()) + path->rnode->y;
  path->cost = cost_factor_ * static_cast<double>(weightSum(path->fvector, offset));
}

bool DecoderFeatureIndex::decodeWeights() {
  if (!weights_.empty()) return true;
  std::vector<float> all;
  REQUIRE(fpc_.GetAll(&all));
  if (all.size() < maxid_) {
    LOG(ERROR) << "Failed to read val " << all.size();
    return false;
  }
  all.resize(maxid_);
  weights_ = std::move(all);
  return true;
}

}  // namespace speech::crf_tagger
