#include "tests/support/japanese/japanese_front_end.h"

#include <fstream>
#include <vector>

#include "base/logging.h"

#include "tests/support/crf_model/crf_model_writer.h"
#include "tests/support/grammar/rule_builder.h"
#include "tests/support/kiru_image/kiru_image_writer.h"

namespace test_support {
namespace {

enum Pos : uint16_t {
  kNoun = 1,
  kPlaceName,
  kParticle,
  kVerb,
  kNumber,
  kCounter,
  kSymbol,
  kKanjiNumber,
  kReadingSpan,
  kPosCount,
};

const char* const kPosTexts[kPosCount] = {
    "",
    "名詞,一般,*,*,*,*,*,*",
    "名詞,固有名詞,地域,一般,*,*,*,*",
    "助詞,格助詞,一般,*,*,*,*,*",
    "動詞,自立,*,*,五段・ワ行促音便,基本形,*,*",
    "名詞,数,*,*,*,*,*,*",
    "名詞,接尾,助数詞,*,*,*,*,*",
    "記号,一般,*,*,*,*,*,*",
    "名詞,数,*,*,*,*,*,*",
    "名詞,一般,*,*,*,*,*,*",
};

// The dataset's rule table and the range list that marks counters.
constexpr int kRuleCount = 22;
constexpr int kReadingSpanRule = 1;
constexpr int kNumberRule = 4;
constexpr int kKanjiNumberRule = 5;
constexpr int kCounterList = 21;

}  // namespace

std::string JapaneseDictionaryImage() {
  const std::vector<DictionaryEntry> entries = {
      {"ペン", "ぺん", 100, kNoun, kNoun, 1},
      {"犬", "いぬ", 100, kNoun, kNoun, 2},
      {"橋", "はし", 100, kNoun, kNoun, 2},
      {"東京", "とうきょう", 100, kPlaceName, kPlaceName, 0},
      {"駅", "えき", 100, kNoun, kNoun, 1},
      {"行", "こう", 100, kNoun, kNoun, 1},
      {"を", "を", 100, kParticle, kParticle},
      {"が", "が", 100, kParticle, kParticle},
      {"買う", "かう", 100, kVerb, kVerb, 0},
      {"本", "ほん", 100, kCounter, kCounter, 1},
      {"匹", "ひき", 100, kCounter, kCounter, 2},
      {"★", "★", 100, kSymbol, kSymbol},
  };
  DatasetContents contents;
  contents.dictionary = WriteSystemDictionary(entries);
  contents.connection =
      WriteConnector(std::vector<int>(kPosCount, 100),
                     std::vector<std::vector<int>>(kPosCount, std::vector<int>(kPosCount, 100)), 1);
  for (const char* text : kPosTexts) contents.pos_strings.push_back(text);
  contents.rule_ids.assign(kRuleCount, 0);
  contents.rule_ids[kReadingSpanRule] = kReadingSpan;
  contents.rule_ids[kNumberRule] = kNumber;
  contents.rule_ids[kKanjiNumberRule] = kKanjiNumber;
  contents.rule_ids[kCounterList] = kCounter;
  contents.range_lists.assign(kRuleCount, {});
  contents.range_lists[kCounterList] = {{kCounter, kCounter}};
  contents.readings = {"いち"};
  contents.digits = {{"一", 0}};
  return WriteDatasetImage(contents);
}

std::vector<std::string> KiruAccentTemplate() {
  constexpr int kColumns = 18;
  const auto column = [](int j) { return (j < 10 ? "0" : "") + std::to_string(j); };
  const auto at = [](int i, int j) {
    return "%x[" + std::to_string(i) + "," + std::to_string(j) + "]";
  };
  std::vector<std::string> lines;
  for (int i = -2; i <= 2; ++i) {
    for (int j = 1; j < kColumns; ++j) {
      lines.push_back("UU" + std::to_string(i) + "_" + column(j) + ":" + at(i, j));
    }
  }
  for (int i = -2; i <= 1; ++i) {
    for (int j = 1; j < kColumns; ++j) {
      lines.push_back("UB" + std::to_string(i) + "_" + std::to_string(i + 1) + "_" + column(j) +
                      ":" + at(i, j) + "/" + at(i + 1, j));
    }
  }
  return lines;
}

std::string KiruAccentModel(const std::vector<std::string>& labels,
                            const std::map<std::string, std::vector<float>>& weights) {
  CrfModelContents contents;
  contents.xsize = 18;
  contents.labels = labels;
  contents.unigram_templates = KiruAccentTemplate();
  for (const auto& [feature, label_weights] : weights) {
    contents.features[feature] = static_cast<uint32_t>(contents.weights.size());
    for (size_t label = 0; label < labels.size(); ++label) {
      contents.weights.push_back(label < label_weights.size() ? label_weights[label] : 0.0f);
    }
  }
  return WriteCrfModel(contents);
}

}  // namespace test_support

namespace test_support {
namespace {

using namespace nlp_fst::rules;

// Readings of the numbers that the grammar knows, as word ids.
const std::pair<const char*, const char*> kNumbers[] = {
    {"1", "いち_2"},   {"2", "に_1"},      {"3", "さん_0"},        {"4", "よん_1"},
    {"5", "ご_1"},     {"6", "ろく_2"},    {"7", "なな_1"},        {"8", "はち_2"},
    {"9", "きゅう_1"}, {"10", "じゅう_1"}, {"11", "じゅういち_4"}, {"12", "じゅうに_3"}};

std::string GrammarArchive() {
  const Rule digits = OneOrMore(CopyAnyOf("0123456789"));
  const Rule tokenize =
      Concatenate({Cross("", "tokens { cardinal { integer: \""), digits,
                   Optional(Cross(" COUNTER_SUFFIX_CONTEXT", "")), Cross("", "\" } } ")});
  const Rule classify = Concatenate(
      {Cross("", "cardinal { integer: \""), digits, Optional(Cross(" ", "")), Cross("", "\" }")});
  std::vector<Rule> spoken;
  for (const auto& [digits_text, word] : kNumbers) spoken.push_back(Cross(digits_text, word));
  const Rule quote = Optional(Cross("\"", ""));
  const Rule verbalize = Concatenate(
      {Cross("cardinal { integer: ", ""), quote, Union(spoken), quote, Cross(" }", "")});
  return ArchiveImage({{"TOKENIZE", tokenize}, {"CLASSIFY", classify}, {"ALL", verbalize}});
}

// Labels: a number, a noun or a verb begins a phrase; particles and counters continue it.
std::string AccentModelBytes() {
  return KiruAccentModel({"B-0", "B-1", "I-0", "I-1"}, {{"UU0_04:1", {3, 0, 0, 0}},
                                                        {"UU0_05:1", {0, 0, 0, 3}},
                                                        {"UU0_01:ぺん", {0, 2, 0, 0}},
                                                        {"UU0_01:いぬ", {0, 0, 0, 0}},
                                                        {"UU0_01:を", {0, 0, 2, 0}},
                                                        {"UU0_01:が", {0, 0, 2, 0}},
                                                        {"UU0_01:かう", {2, 0, 0, 0}}});
}

constexpr char kSuffixRules[] = R"(
  category { rule: 'ハ行' re: '^本$' reading_re: '^ほ' }
  category { rule: 'ハ行' re: '^匹$' reading_re: '^ひ' }
  rule { name: 'ハ行' re: 'いち$' number_output: 'いっ' suffix_output: 'UNVOICED' }
  rule { name: 'ハ行' re: 'さん$' number_output: 'さん' suffix_output: 'VOICED' }
  rule { name: 'ハ行' re: 'ろく$' number_output: 'ろっ' suffix_output: 'UNVOICED' })";

constexpr char kMoraTable[] =
    "# Morae of the sample words\n"
    "ぺ\tp e\nん\tN\nを\to\nさ\ts a\nぼ\tb o\nほ\th o\nか\tk a\nう\tu\nい\ti\nぬ\tn u\n"
    "が\tg a\nび\tb i\nき\tk i\nぴ\tp i\nっ\tQ\nぽ\tp o\nに\tn i\nじ\tj i\nゅ\ty u\nじゅ\tj u\n"
    "は\th a\nち\tch i\nよ\ty o\nご\tg o\nろ\tr o\nく\tk u\nな\tn a\nきゅ\tky u\n";

constexpr char kPhonology[] =
    "language: 'ja' region: 'JP' wordid_definition: '.+' spelling_definition: '[a-z]+'"
    " legalizing_vowel: 'a'"
    " phoneme_def { name: 'a' vowel: true } phoneme_def { name: 'i' vowel: true }"
    " phoneme_def { name: 'u' vowel: true } phoneme_def { name: 'e' vowel: true }"
    " phoneme_def { name: 'o' vowel: true }"
    " stress_def { stress: 1 vowels: 'a i u e o' } stress_def { stress: 0 vowels: 'a i u e o' }";

void WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary);
  file << bytes;
  CHECK(file.good()) << folder << "/" << name;
}

}  // namespace

void WriteJapaneseFrontEnd(const std::string& folder) {
  WriteFile(folder, "dictionary.kiru", JapaneseDictionaryImage());
  WriteFile(folder, "grammar.far", GrammarArchive());
  WriteFile(folder, "accent.crf", AccentModelBytes());
  WriteFile(folder, "suffix_rules.txt", kSuffixRules);
  WriteFile(folder, "morae.txt", kMoraTable);
  WriteFile(folder, "phonology.txt", kPhonology);
  WriteFile(folder, "lexicon.txt",
            "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1'"
            " w { id: 'sil' c: '' syn: SILENCE p { id: 'ja-JP.0' v: 'sil' } } }");
  WriteFile(folder, "engine_config.txt", "textnorm { }");
}

std::string JapanesePipelineText() {
  return R"(
    resource { name: 'phonology' classname: 'Phonology'
               params { [speech.tts.DataSourceParams.id] { path: 'phonology.txt' } } }
    resource { name: 'combined_lexicon' classname: 'LexiconResource'
               params { [speech.tts.LexiconResourceParams.id] {
                 phonology_ref: 'phonology' data_source { path: 'lexicon.txt' } } } }
    resource { name: 'engine_config' classname: 'EngineConfig'
               params { [speech.tts.DataSourceParams.id] { path: 'engine_config.txt' } } }
    resource { name: 'grammar' classname: 'GrmManager'
               params { [speech.tts.GrmFarResourceParams.id] {
                 data_source { path: 'grammar.far' } } } }
    resource { name: 'tokenizer' classname: 'JapaneseTokenizerKiru'
               params { [speech.tts.JapaneseTokenizerKiruResourceParams.id] {
                 ref { grm_far_ref: 'grammar' } dict { path: 'dictionary.kiru' } } } }
    resource { name: 'verbalizer' classname: 'VerbalizeGrm'
               params { [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' } } }
    resource { name: 'suffixes' classname: 'NumberSuffixWordModifier'
               params { [speech.tts.DataSourceParams.id] { path: 'suffix_rules.txt' } } }
    resource { name: 'accents' classname: 'CRFAccentLabeler'
               params { [speech.tts.DataSourceParams.id] { path: 'accent.crf' } } }
    resource { name: 'morae' classname: 'JapanesePronounce'
               params { [speech.tts.JapanesePronounceResourceParams.id] {
                 ref { } mora_phonemes { path: 'morae.txt' } } } }
    stream { name: 'in' classname: 'DataQueueStream' }
    stream { name: 'tokenize' classname: 'JapaneseTokenizerKiruStream'
             params { [speech.tts.ResourceReferenceParams.id] {
               japanese_tokenizer_kiru_ref: 'tokenizer' } } }
    stream { name: 'classify' classname: 'ClassifyGrmStream'
             params { [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' } } }
    stream { name: 'verbalize' classname: 'VerbalizeGrmStream'
             params { [speech.tts.ResourceReferenceParams.id] {
               verbalize_grm_algo_ref: 'verbalizer' } } }
    stream { name: 'suffix' classname: 'JapaneseNumberSuffixWordModifierStream'
             params { [speech.tts.ResourceReferenceParams.id] {
               japanese_number_suffix_word_modifier_ref: 'suffixes' } } }
    stream { name: 'accent' classname: 'JapaneseAccentModifierStream'
             params { [speech.tts.ResourceReferenceParams.id] {
               japanese_accent_modifier_ref: 'accents' } } }
    stream { name: 'pronounce' classname: 'JapanesePronounceStream'
             params { [speech.tts.ResourceReferenceParams.id] { japanese_pronounce_ref: 'morae' } } }
    connect { from: 'in' to: 'tokenize' }
    connect { from: 'tokenize' to: 'classify' }
    connect { from: 'classify' to: 'verbalize' }
    connect { from: 'verbalize' to: 'suffix' }
    connect { from: 'suffix' to: 'accent' }
    connect { from: 'accent' to: 'pronounce' })";
}

}  // namespace test_support
