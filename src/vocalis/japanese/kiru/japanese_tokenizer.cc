#include "vocalis/japanese/kiru/japanese_tokenizer.h"

#include <algorithm>
#include <map>
#include <queue>
#include <tuple>

#include "vocalis/japanese/kiru/kanji_number.h"
#include "vocalis/japanese/kiru/logging.h"
#include "vocalis/japanese/kiru/text_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/tokenizer/japanese_tokenizer"

namespace speech::kiru {
namespace {

// Indexes into the dataset's rule ids.
constexpr size_t kSpanRule = 1;
constexpr size_t kNumberRule = 4;
constexpr size_t kKanjiNumberRule = 5;
constexpr size_t kCounterRule = 21;
// The part-of-speech range list of counter words.
constexpr size_t kCounterRangeList = 21;

constexpr char32_t kProlongedSoundMark = 0x30FC;
constexpr char32_t kMiddleDot = 0x30FB;

constexpr char kUnknownPos[] = "UNKNOWN,*,*,*,*,*,*,*";
constexpr char kUndefinedPos[] = "不定,*,*,*,*,*,*,*";
constexpr char kCounterSuffixPos[] = "名詞,接尾,助数詞,*,*,*,*,";
constexpr char kIdeographicSpace[] = "\u3000";

// Place names that begin with a numeral.
constexpr std::string_view kNotNumerals[] = {"三重", "千葉", "三輪", "千歳", "八千代"};

// A reading without its accent suffix.
std::string_view WithoutAccent(std::string_view value) {
  const size_t underscore = value.rfind('_');
  return underscore == std::string_view::npos ? value : value.substr(0, underscore);
}

bool InRanges(const PosRange* ranges, uint16_t id) {
  for (const PosRange* r = ranges; r && r->lower != DatasetImage::kTerminator; ++r) {
    if (id >= r->lower && id <= r->upper) return true;
  }
  return false;
}

}  // namespace

// Makes a node of every dictionary token of the surfaces that do not end on a forbidden position.
class JapaneseTokenizer::NodeListBuilder : public Dictionary::Callback {
 public:
  NodeListBuilder(JapaneseTokenizer* tokenizer, uint32_t begin)
      : tokenizer_(tokenizer), begin_(begin) {}

  ResultType OnKey(std::string_view surface, size_t length) override {
    const size_t end = begin_ + length;
    return end < tokenizer_->forbidden_.size() && tokenizer_->forbidden_[end] ? TRAVERSE_NEXT_KEY
                                                                              : TRAVERSE_CONTINUE;
  }

  ResultType OnToken(std::string_view surface, const DictionaryToken& token) override {
    LatticeNode* node = tokenizer_->NewNode();
    node->key = surface;
    node->value.assign(token.value);
    node->lid = token.lid;
    node->rid = token.rid;
    node->wcost = token.cost;
    nodes.insert(nodes.begin(), node);
    return TRAVERSE_CONTINUE;
  }

  std::vector<LatticeNode*> nodes;

 private:
  JapaneseTokenizer* tokenizer_;
  uint32_t begin_;
};

bool JapaneseTokenizer::Init(const char* image, size_t size,
                             std::unique_ptr<ReverseDictionaryCodec> codec) {
  initialized_ = false;
  if (!ReadDatasetImage(image, size, &dataset_)) {
    KIRU_LOG(ERROR) << "Model data is broken or has an unexpected format. "
                       "Possibly, the provided data is old and incompatible "
                       "with the current tokenizer version.";
    return false;
  }
  auto fail = [](const char* why) {
    KIRU_LOG(ERROR) << why;
    KIRU_LOG(ERROR) << "Failed to initialize tokenizer from binary image.";
    return false;
  };
  codec_ = std::move(codec);
  if (!codec_) return fail("Failed to allocate codec.");
  if (!dictionary_.Open(codec_.get(), dataset_.dictionary.data(), dataset_.dictionary.size())) {
    return fail("Failed to initialize dictionary.");
  }
  // The rule ids end in a terminator, and the range lists in a null entry.
  if (dataset_.rule_ids.size() <= kCounterRule ||
      dataset_.range_lists.size() <= kCounterRangeList + 1) {
    return fail("The dataset lacks rule ids or part-of-speech ranges.");
  }
  if (!connector_.Open(reinterpret_cast<const uint8_t*>(dataset_.connection.data()),
                       dataset_.connection.size())) {
    return fail("Failed to allocate connector.");
  }
  span_id_ = dataset_.rule_ids[kSpanRule];
  number_id_ = dataset_.rule_ids[kNumberRule];
  kanji_number_id_ = dataset_.rule_ids[kKanjiNumberRule];
  counter_id_ = dataset_.rule_ids[kCounterRule];
  // Every id that a node of the lattice can carry must have its row and column in the matrix:
  // 0 (the ends of the text and unknown words), the rules' and the dictionary's.
  const size_t pos_count = connector_.size();
  if (pos_count == 0 ||
      std::max({span_id_, number_id_, kanji_number_id_, counter_id_}) >= pos_count) {
    return fail("The rule ids lie beyond the connection matrix.");
  }
  if (!dictionary_.CheckEntries(pos_count)) return fail("The dictionary's entries are damaged.");
  initialized_ = true;
  return true;
}

LatticeNode* JapaneseTokenizer::NewNode() {
  if (used_nodes_ == store_.size()) store_.emplace_back();
  LatticeNode* node = &store_[used_nodes_++];
  std::string value = std::move(node->value);  // keeps its memory for the next text
  *node = LatticeNode();
  value.clear();
  node->value = std::move(value);
  return node;
}

void JapaneseTokenizer::ResetLattice(std::string_view text) {
  text_ = text;
  used_nodes_ = 0;
  const size_t n = text.size();
  begin_nodes_.assign(n + 1, nullptr);
  end_nodes_.assign(n + 1, nullptr);
  forbidden_.assign(n + 1, false);
  boundary_.assign(n + 1, false);
  bos_ = NewNode();
  bos_->type = LatticeNode::kBos;
  bos_->value = "BOS";
  end_nodes_[0] = bos_;
  eos_ = NewNode();
  eos_->type = LatticeNode::kEos;
  eos_->value = "EOS";
  eos_->begin = eos_->end = n;
  begin_nodes_[n] = eos_;
}

void JapaneseTokenizer::Insert(uint32_t position, const std::vector<LatticeNode*>& nodes) {
  if (nodes.empty()) return;
  for (LatticeNode* node : nodes) {
    node->begin = position;
    node->end = std::min<size_t>(position + node->key.size(), text_.size());
    node->prev = nullptr;
    node->next = nullptr;
    node->cost = 0;
    node->enext = end_nodes_[node->end];
    end_nodes_[node->end] = node;
  }
  for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i]->bnext = nodes[i + 1];
  nodes.back()->bnext = begin_nodes_[position];
  begin_nodes_[position] = nodes.front();
}

std::vector<LatticeNode*> JapaneseTokenizer::LookUpWords(uint32_t begin, uint32_t end) {
  NodeListBuilder builder(this, begin);
  dictionary_.LookupPrefix(text_.substr(begin, end - begin), &builder);
  return std::move(builder.nodes);
}

LatticeNode* JapaneseTokenizer::KatakanaNode(uint32_t begin, uint32_t end) {
  std::string_view rest = text_.substr(begin, end - begin);
  size_t length = 0;
  char32_t c;
  size_t bytes;
  while (DecodeUtf8Char(rest.substr(length), &c, &bytes)) {
    if (c == kMiddleDot || GetScriptType(c) != ScriptType::kKatakana) break;
    if (length == 0 && c == kProlongedSoundMark) break;
    length += bytes;
  }
  if (length == 0) return nullptr;
  LatticeNode* node = NewNode();
  node->key = rest.substr(0, length);
  node->value = KatakanaToHiragana(node->key);
  node->wcost = kUnknownCost;
  return node;
}

LatticeNode* JapaneseTokenizer::UnknownNode(uint32_t begin, uint32_t end) {
  size_t stop = begin;
  do {
    stop = std::min<size_t>(stop + Utf8CharLength(text_[stop]), end);
  } while (stop < end && forbidden_[stop]);
  LatticeNode* node = NewNode();
  node->key = text_.substr(begin, stop - begin);
  node->value.assign(node->key);
  node->wcost = kUnknownCost;
  const LatticeNode* ending = end_nodes_[begin];
  const bool space_after_number =
      node->key == " " && ending && !ending->enext && ending->rid == number_id_;
  if (space_after_number || IsWholeNumber(node->key)) node->lid = node->rid = number_id_;
  return node;
}

void JapaneseTokenizer::AddWords(uint32_t begin, uint32_t end) {
  for (uint32_t i = begin; i < end; ++i) {
    if (!EndsAt(i) || (i > 0 && forbidden_[i])) continue;
    LatticeNode* katakana = KatakanaNode(i, end);
    std::vector<LatticeNode*> words = LookUpWords(i, end);
    if (words.empty()) words.push_back(UnknownNode(i, end));
    if (katakana) Insert(i, {katakana});
    Insert(i, words);
  }
}

void JapaneseTokenizer::AddNumerals(uint32_t begin, uint32_t end) {
  uint32_t b = begin;
  while (b < end) {
    const uint32_t next_char = std::min<uint32_t>(b + Utf8CharLength(text_[b]), end);
    Numeral numeral;
    if (!EndsAt(b) || (b > 0 && forbidden_[b]) ||
        !ParseKanjiNumeral(dataset_.kanji_numbers, text_.substr(b, end - b), &numeral)) {
      b = next_char;
      continue;
    }
    const std::string_view rest = text_.substr(b);
    if (std::any_of(
            std::begin(kNotNumerals), std::end(kNotNumerals),
            [rest](std::string_view name) { return rest.substr(0, name.size()) == name; })) {
      b += numeral.pieces.front().text.size();
      continue;
    }
    std::vector<LatticeNode*> chain;
    uint32_t at = b;
    for (const NumeralPiece& piece : numeral.pieces) {
      LatticeNode* node = NewNode();
      node->key = piece.text;
      node->value.assign(piece.reading);
      node->wcost = chain.empty() ? kFirstNumeralCost : 0;
      node->lid = node->rid = kanji_number_id_;
      Insert(at, {node});
      at += piece.text.size();
      chain.push_back(node);
    }
    if (numeral.has_counter) chain.back()->lid = chain.back()->rid = counter_id_;
    LinkChain(chain);
    b = at;
  }
}

void JapaneseTokenizer::LinkChain(const std::vector<LatticeNode*>& chain) {
  for (size_t i = 1; i < chain.size(); ++i) {
    chain[i]->fixed_prev = chain[i - 1];
    chain[i - 1]->next = chain[i];
  }
}

void JapaneseTokenizer::AddReadingSpan(uint32_t begin, uint32_t end, const std::string& reading) {
  LatticeNode* span = NewNode();
  span->key = text_.substr(begin, end - begin);
  span->value = reading;
  span->lid = span->rid = span_id_;
  span->wcost = kForbiddenCost;
  Insert(begin, {span});
  for (uint32_t i = begin; i < end; ++i) {
    std::vector<LatticeNode*> words = LookUpWords(i, end);
    words.erase(std::remove_if(words.begin(), words.end(),
                               [&](const LatticeNode* node) {
                                 return reading.find(WithoutAccent(node->value)) ==
                                        std::string::npos;
                               }),
                words.end());
    Insert(i, words);
  }

  // The cheapest chain from begin to end whose readings spell `reading`, cheapest states first
  // and, among equal costs, those that have spelt more.
  struct State {
    int64_t cost;
    size_t consumed;
    LatticeNode* node;
  };
  auto later = [](const State& a, const State& b) {
    return a.cost != b.cost ? a.cost > b.cost : a.consumed < b.consumed;
  };
  std::priority_queue<State, std::vector<State>, decltype(later)> agenda(later);
  std::map<std::pair<const LatticeNode*, size_t>, int64_t> best;
  std::map<std::pair<const LatticeNode*, size_t>, LatticeNode*> back;
  std::map<const LatticeNode*, std::pair<size_t, int64_t>> complete;  // at `end`, all spelt
  auto offer = [&](LatticeNode* node, size_t consumed, int64_t cost, LatticeNode* from) {
    const auto key = std::make_pair(node, consumed);
    const auto found = best.find(key);
    if (found != best.end() && found->second <= cost) return;
    best[key] = cost;
    back[key] = from;
    agenda.push({cost, consumed, node});
  };
  auto continues = [&reading](const LatticeNode* node, size_t consumed) {
    const std::string_view value = WithoutAccent(node->value);
    return reading.compare(consumed, value.size(), value) == 0 &&
           consumed + value.size() <= reading.size();
  };
  for (LatticeNode* node = begin_nodes_[begin]; node; node = node->bnext) {
    if (node->end <= end && continues(node, 0)) {
      offer(node, WithoutAccent(node->value).size(), node->wcost, nullptr);
    }
  }
  while (!agenda.empty()) {
    const State state = agenda.top();
    agenda.pop();
    if (best[{state.node, state.consumed}] != state.cost) continue;
    if (state.node->end == end) {
      if (state.consumed == reading.size())
        complete.emplace(state.node, std::make_pair(0, state.cost));
      continue;
    }
    for (LatticeNode* next = begin_nodes_[state.node->end]; next; next = next->bnext) {
      if (next->end > end || !continues(next, state.consumed)) continue;
      offer(next, state.consumed + WithoutAccent(next->value).size(),
            state.cost + Transition(state.node, next) + next->wcost, state.node);
    }
  }

  LatticeNode* last = nullptr;
  int64_t last_cost = 0;
  for (LatticeNode* node = end_nodes_[end]; node; node = node->enext) {
    const auto found = complete.find(node);
    if (found == complete.end()) continue;
    if (!last || found->second.second < last_cost) {
      last = node;
      last_cost = found->second.second;
    }
  }
  for (LatticeNode* node = end_nodes_[end]; node; node = node->enext) {
    if (node != last) node->wcost = kForbiddenCost;
  }
  if (!last) return;
  std::vector<LatticeNode*> chain = {last};
  size_t consumed = reading.size();
  for (LatticeNode* node = last;;) {
    LatticeNode* from = back[{node, consumed}];
    if (!from) break;
    consumed -= WithoutAccent(node->value).size();
    chain.insert(chain.begin(), from);
    node = from;
  }
  LinkChain(chain);
}

int JapaneseTokenizer::Transition(const LatticeNode* left, const LatticeNode* right) const {
  return connector_.GetTransitionCost(left->rid, right->lid);
}

void JapaneseTokenizer::Viterbi() {
  for (size_t position = 0; position <= text_.size(); ++position) {
    for (LatticeNode* node = begin_nodes_[position]; node; node = node->bnext) {
      if (node->fixed_prev) {
        node->prev = node->fixed_prev;
        node->cost = node->fixed_prev->cost;
        continue;
      }
      LatticeNode* best = nullptr;
      int64_t best_cost = 0;
      for (LatticeNode* left = end_nodes_[position]; left; left = left->enext) {
        if (left->next) continue;
        const int64_t cost = int64_t{left->cost} + Transition(left, node);
        if (!best || cost < best_cost) {
          best = left;
          best_cost = cost;
        }
      }
      node->prev = best;
      node->cost = !best || best_cost > kMaxPathCost - node->wcost
                       ? kMaxPathCost
                       : static_cast<int32_t>(best_cost + node->wcost);
    }
  }
}

std::string JapaneseTokenizer::PosText(uint16_t id) const {
  // An id beyond the part-of-speech texts reads as undefined, as id 0 does, rather than reading
  // past the table.
  if (id == 0 || id >= dataset_.pos_strings.size()) return kUndefinedPos;
  return std::string(dataset_.pos_strings[id]);
}

bool JapaneseTokenizer::Output(std::vector<SegmentRecord>* records) const {
  // Every word takes at least one byte, so the best path goes strictly back to the start; the
  // walk is bounded all the same, so that a lattice which breaks that cannot loop.
  std::vector<const LatticeNode*> path;
  for (const LatticeNode* node = eos_->prev; node && node != bos_; node = node->prev) {
    if (path.size() > text_.size()) {
      KIRU_LOG(ERROR) << "The best path does not lead back to the start of the text.";
      return false;
    }
    path.push_back(node);
  }
  std::reverse(path.begin(), path.end());
  records->clear();
  enum class Class { kNumber, kUnknown, kWord };
  Class previous = Class::kWord;
  for (const LatticeNode* node : path) {
    const Class kind =
        node->lid == number_id_ && node->rid == number_id_ ? Class::kNumber
        : node->wcost == kUnknownCost && node->value != " " && node->value != kIdeographicSpace
            ? Class::kUnknown
            : Class::kWord;
    if (!records->empty() && kind == previous && kind != Class::kWord && !boundary_[node->begin]) {
      records->back().surface += node->key;
      records->back().reading += node->value;
      continue;
    }
    previous = kind;
    SegmentRecord record;
    record.surface = std::string(node->key);
    record.reading = node->value;
    if (kind == Class::kUnknown) {
      record.left_features = record.right_features = kUnknownPos;
    } else if (InRanges(dataset_.range_lists[kCounterRangeList], node->lid) &&
               InRanges(dataset_.range_lists[kCounterRangeList], node->rid)) {
      const std::string key = record.surface + "\t" + std::string(WithoutAccent(node->value));
      const auto& suffixes = dataset_.counter_suffixes;
      const auto found =
          std::lower_bound(suffixes.begin(), suffixes.end(), key,
                           [](const auto& entry, const std::string& k) { return entry.first < k; });
      if (found != suffixes.end() && found->first == key) {
        record.left_features = record.right_features =
            kCounterSuffixPos + std::string(found->second);
      } else {
        record.left_features = PosText(node->lid);
        record.right_features = PosText(node->rid);
      }
    } else {
      record.left_features = PosText(node->lid);
      record.right_features = PosText(node->rid);
    }
    records->push_back(std::move(record));
  }
  return true;
}

bool JapaneseTokenizer::Tokenize(std::string_view text,
                                 const std::vector<SegmentConstraint>& constraints,
                                 std::vector<SegmentRecord>* records) {
  if (text.empty()) {
    KIRU_LOG(ERROR) << "Input is empty";
    return false;
  }
  // A tokenizer whose Init failed may hold a half-read dataset: it tokenizes nothing.
  if (!initialized_) return false;
  ResetLattice(text);
  const uint32_t n = text.size();
  uint32_t start = 0;
  std::vector<uint32_t> forbidden;
  auto fill = [&](uint32_t end) {
    for (const uint32_t p : forbidden) forbidden_[p] = true;
    AddWords(start, end);
    AddNumerals(start, end);
    for (const uint32_t p : forbidden) forbidden_[p] = false;
    forbidden.clear();
  };
  for (const SegmentConstraint& c : constraints) {
    // A constraint behind the running segment (inside a reading span just made, or out of order)
    // or beyond the text has nothing left to act on and is ignored, rather than reaching outside
    // the lattice; a reading span is likewise held within the text.
    if (c.position < 0 || static_cast<uint32_t>(c.position) < start ||
        static_cast<uint32_t>(c.position) > n) {
      continue;
    }
    const uint32_t p = c.position;
    if (c.kind == SegmentConstraint::BOUNDARY) {
      fill(p);
      boundary_[p] = true;
      start = p;
    } else if (c.kind == SegmentConstraint::READING) {
      fill(p);
      const uint32_t end = std::min<uint64_t>(uint64_t{p} + std::max(c.length, 0), n);
      if (end > p) AddReadingSpan(p, end, c.reading);
      start = end;
    } else {
      forbidden.push_back(p);
    }
  }
  fill(n);
  Viterbi();
  return Output(records);
}

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/tts/japanese_segmenter"

bool JapaneseSegmenter::Init(const char* image, size_t size) {
  tokenizer_ = std::make_unique<JapaneseTokenizer>();
  if (!tokenizer_->Init(image, size, std::make_unique<ReverseDictionaryCodec>())) {
    KIRU_LOG(ERROR) << "Failed to initialize underlying implementation.";
    tokenizer_.reset();
    return false;
  }
  return true;
}

bool JapaneseSegmenter::Segment(std::string_view text,
                                const std::vector<SegmentConstraint>& constraints,
                                std::vector<SegmentRecord>* records) {
  if (!tokenizer_) {
    KIRU_LOG(ERROR) << "Instance is not initialized properly.";
    return false;
  }
  return tokenizer_->Tokenize(text, constraints, records);
}

}  // namespace speech::kiru
