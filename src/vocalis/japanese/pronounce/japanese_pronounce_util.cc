#include "vocalis/japanese/pronounce/japanese_pronounce_util.h"

#include <re2/re2.h>

#include <set>

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/japanese/text/japanese_patterns.h"
#include "vocalis/japanese/text/tts_utils.h"
#include "vocalis/synthesis/common/file_utils.h"

namespace speech::tts::japanese {
namespace {

using ::speech::japanese::ChunkSplitter;

constexpr char kLongVowelMark[] = "ー";
constexpr char kSilence[] = "sil";

struct LongVowelRule {
  const char* previous;  // a pattern on the mora before the mark
  const char* replacement;
};

// Tried in this order.
constexpr LongVowelRule kLongVowelRules[] = {
    {"[あかさたなはまやらわがざだばぱぁゃゎ]$", "あー"},
    {"[いゐきしちにひみりぎじぢびぴぃ]$", "いー"},
    {"[うくすつぬふむゆるゔぐずづぶぷぅゅ]$", "うー"},
    {"[えゑけせてねへめれげぜでべぺぇ]$", "えー"},
    {"[おこそとのほもよろをごぞどぼぽぉょ]$", "おー"},
    {"ん$", "ん"},
};

const std::vector<std::unique_ptr<RE2>>& LongVowelPatterns() {
  static const auto* patterns = [] {
    auto* compiled = new std::vector<std::unique_ptr<RE2>>;
    for (const LongVowelRule& rule : kLongVowelRules) {
      compiled->push_back(std::make_unique<RE2>(rule.previous));
      CHECK(compiled->back()->ok()) << rule.previous;
    }
    return compiled;
  }();
  return *patterns;
}

}  // namespace

bool LoadMoraPhonemes(FileResource* file, MoraTable* table, EmptyPhonemes empty) {
  table->clear();
  std::string line;
  while (fenra::ReadLine(*file, &line)) {
    if (line.empty() || line[0] == '#') continue;
    // The phrase pronouncer takes the fields by position, so an empty field between two tabs
    // counts there; the word pronouncer passes over it.
    const bool strict = empty == EmptyPhonemes::kMalformed;
    const std::vector<std::string> fields =
        base::Split(line, base::ByChar{'\t'}, strict ? base::kKeepEmpty : base::kSkipEmpty);
    std::vector<std::string> phonemes;
    if (fields.size() >= 2) phonemes = base::Split(fields[1], base::ByChar{' '}, base::kSkipEmpty);
    if (fields.size() < 2 || (strict && (fields[1].empty() || phonemes.empty()))) {
      LOG(ERROR) << "Malformed line[" << line
                 << "]. The format should be \"hiragana <tab> space separated phonemes\"";
      return false;
    }
    table->emplace(fields[0], std::move(phonemes));
  }
  return true;
}

bool JapanesePronounceUtil::GetPronunciationAndAccent(const std::string& word_id,
                                                      std::string* reading, int32_t* accent) {
  if (::speech::japanese::ParseWordId(word_id, reading, accent)) return true;
  if (::speech::japanese::TTSUtils::IsValidPron(word_id)) {
    *reading = word_id;
    *accent = 0;
    return true;
  }
  LOG(ERROR) << "Error: (!(TTSUtils::IsValidPron(word_id))). message: "
             << "Invalid pronunciation:" << word_id;
  return false;
}

void ResolveLongVowelMarks(std::vector<std::string>* moras) {
  for (size_t k = 1; k < moras->size(); ++k) {
    if ((*moras)[k] != kLongVowelMark) continue;
    const std::string& previous = (*moras)[k - 1];
    std::string resolved = kSilence;
    for (size_t r = 0; r < std::size(kLongVowelRules); ++r) {
      if (previous == kLongVowelRules[r].replacement ||
          RE2::PartialMatch(previous, *LongVowelPatterns()[r])) {
        resolved = kLongVowelRules[r].replacement;
        break;
      }
    }
    (*moras)[k] = resolved;
  }
}

std::unique_ptr<JapanesePronounceUtil> JapanesePronounceUtil::Create(MoraTable table) {
  std::set<std::string> keys;
  for (const auto& entry : table) {
    if (entry.first.find(kLongVowelMark) == std::string::npos) keys.insert(entry.first);
  }
  std::unique_ptr<ChunkSplitter> splitter = ChunkSplitter::Create(keys);
  if (splitter == nullptr) return nullptr;
  return std::unique_ptr<JapanesePronounceUtil>(
      new JapanesePronounceUtil(std::move(table), std::move(splitter)));
}

std::vector<std::string> JapanesePronounceUtil::SplitMoras(const std::string& reading) const {
  return splitter_->Split(reading);
}

const std::vector<std::string>* JapanesePronounceUtil::MoraPhonemes(const std::string& mora) const {
  static const auto* const silence = new std::vector<std::string>{kSilence};
  if (mora == kLongVowelMark || mora == kSilence) return silence;
  const auto found = table_.find(mora);
  if (found == table_.end()) {
    LOG(ERROR) << "Error: (!(value)). message: "
               << "Could not find phonemes for mora:" << mora;
    return nullptr;
  }
  return &found->second;
}

}  // namespace speech::tts::japanese
