#include "samples/vocalis/english/english_front_end.h"

#include <google/protobuf/text_format.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/logging.h"
#include "samples/vocalis/english/english_g2p.h"
#include "samples/vocalis/english/english_grammar.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/grammar/compact/compact_grammar_fsts.h"
#include "vocalis/schemas/phonology/lexicon.pb.h"

namespace samples {
namespace {

using namespace nlp_fst::rules;

constexpr const char* kVowels[] = {"aa", "ae", "ah", "ao", "aw", "ay", "eh", "er",
                                   "ey", "ih", "iy", "ow", "oy", "uh", "uw"};
constexpr const char* kConsonants[] = {"b",  "ch", "d",  "dh", "f",  "g", "hh", "jh",
                                       "k",  "l",  "m",  "n",  "ng", "p", "r",  "s",
                                       "sh", "t",  "th", "v",  "w",  "y", "z",  "zh"};

// The syllable onsets and codas of English, each a list of positions whose phonemes are
// alternatives.
const std::vector<std::vector<const char*>> kOnsets = {
    {"b ch d dh f g hh jh k l m n p r s sh t th v w y z zh"},
    {"p b k g f", "l r"},
    {"t d th sh", "r"},
    {"t d k g s th", "w"},
    {"s", "p t k m n l w f"},
    {"p b f v k g m hh", "y"},
    {"s", "p t k", "r"},
    {"s", "p k", "l"},
    {"s", "k", "w"},
};
const std::vector<std::vector<const char*>> kCodas = {
    {"b ch d dh f g jh k l m n ng p r s sh t th v z zh"},
    {"l", "b d f k m n p s t th v z ch jh"},
    {"r", "b d f g k l m n p s t th v z ch jh sh"},
    {"m", "d f p s z th"},
    {"n", "d s t z ch jh th"},
    {"ng", "d k s z th"},
    {"p", "s t th"},
    {"k", "s t"},
    {"t", "s th"},
    {"d", "z th"},
    {"b", "z d"},
    {"g", "z d"},
    {"f", "s t th"},
    {"v", "z d"},
    {"s", "k p t"},
    {"z", "d"},
    {"th", "s t"},
    {"sh", "t"},
    {"ch", "t"},
    {"jh", "d"},
    {"dh", "z d"},
    {"n", "t d ch jh th", "s z"},
    {"k", "s t", "t s th"},
    {"r", "t d k s l m n p th", "s z t d"},
    {"l", "t d k f p s m", "s z t th"},
    {"ng", "k th", "s t"},
    {"m", "p", "s t"},
    {"p", "t s", "s"},
    {"s", "t k p", "s"},
    {"f", "t th", "s"},
};

// The number scheme whose factorised digits the "ALL" rule reads.
constexpr const char* kScheme = kEnglishNumberScheme;

void AddClusters(const std::vector<std::vector<const char*>>& clusters,
                 google::protobuf::RepeatedPtrField<speech::tts::ConsonantCluster>* out) {
  for (const std::vector<const char*>& groups : clusters) {
    speech::tts::ConsonantCluster* cluster = out->Add();
    for (const char* group : groups) cluster->add_group(group);
  }
}

std::string Write(const google::protobuf::Message& message) {
  std::string text;
  CHECK(google::protobuf::TextFormat::PrintToString(message, &text));
  return text;
}

}  // namespace

const std::vector<EnglishWord>& EnglishWords() {
  static const auto* words = new std::vector<EnglishWord>{
      {"zero", "z iy1 . r ow0"},
      {"one", "w ah1 n"},
      {"two", "t uw1"},
      {"three", "th r iy1"},
      {"four", "f ao1 r"},
      {"five", "f ay1 v"},
      {"six", "s ih1 k s"},
      {"seven", "s eh1 . v ah0 n"},
      {"eight", "ey1 t"},
      {"nine", "n ay1 n"},
      {"ten", "t eh1 n"},
      {"eleven", "ih0 . l eh1 . v ah0 n"},
      {"twelve", "t w eh1 l v"},
      {"thirteen", "th er1 . t iy1 n"},
      {"fourteen", "f ao1 r . t iy1 n"},
      {"fifteen", "f ih1 f . t iy1 n"},
      {"sixteen", "s ih1 k s . t iy1 n"},
      {"seventeen", "s eh1 . v ah0 n . t iy1 n"},
      {"eighteen", "ey1 . t iy1 n"},
      {"nineteen", "n ay1 n . t iy1 n"},
      {"twenty", "t w eh1 n . t iy0"},
      {"thirty", "th er1 . t iy0"},
      {"forty", "f ao1 r . t iy0"},
      {"fifty", "f ih1 f . t iy0"},
      {"sixty", "s ih1 k s . t iy0"},
      {"seventy", "s eh1 . v ah0 n . t iy0"},
      {"eighty", "ey1 . t iy0"},
      {"ninety", "n ay1 n . t iy0"},
      {"hundred", "hh ah1 n . d r ah0 d"},
      {"thousand", "th aw1 . z ah0 n d"},
      {"i", "ay1"},
      {"have", "hh ae1 v"},
      {"has", "hh ae1 z"},
      {"cat", "k ae1 t"},
      {"cats", "k ae1 t s"},
      {"dog", "d ao1 g"},
      {"dogs", "d ao1 g z"},
      {"the", "dh ah0"},
      {"and", "ae1 n d"},
      {"we", "w iy1"},
      {"you", "y uw1"},
      {"see", "s iy1"},
      // What the grammar says of numbers, money, times and dates.
      {"million", "m ih1 l . y ah0 n"},
      {"billion", "b ih1 l . y ah0 n"},
      {"trillion", "t r ih1 l . y ah0 n"},
      {"minus", "m ay1 . n ah0 s"},
      {"point", "p oy1 n t"},
      {"oh", "ow1"},
      {"dot", "d aa1 t"},
      {"times", "t ay1 m z"},
      {"divided", "d ih0 . v ay1 . d ih0 d"},
      {"percent", "p er0 . s eh1 n t"},
      {"degrees", "d ih0 . g r iy1 z"},
      {"celsius", "s eh1 l . s iy0 . ah0 s"},
      {"fahrenheit", "f eh1 . r ah0 n . hh ay2 t"},
      {"dollar", "d aa1 . l er0"},
      {"dollars", "d aa1 . l er0 z"},
      {"cent", "s eh1 n t"},
      {"cents", "s eh1 n t s"},
      {"pound", "p aw1 n d"},
      {"pounds", "p aw1 n d z"},
      {"penny", "p eh1 . n iy0"},
      {"pence", "p eh1 n s"},
      {"euro", "y uh1 . r ow0"},
      {"euros", "y uh1 . r ow0 z"},
      {"first", "f er1 s t"},
      {"second", "s eh1 . k ah0 n d"},
      {"third", "th er1 d"},
      {"fourth", "f ao1 r th"},
      {"fifth", "f ih1 f th"},
      {"sixth", "s ih1 k s th"},
      {"seventh", "s eh1 . v ah0 n th"},
      {"eighth", "ey1 t th"},
      {"zeroth", "z iy1 . r ow0 th"},
      {"ninth", "n ay1 n th"},
      {"tenth", "t eh1 n th"},
      {"eleventh", "ih0 . l eh1 . v ah0 n th"},
      {"twelfth", "t w eh1 l f th"},
      {"thirteenth", "th er1 . t iy1 n th"},
      {"fourteenth", "f ao1 r . t iy1 n th"},
      {"fifteenth", "f ih1 f . t iy1 n th"},
      {"sixteenth", "s ih1 k s . t iy1 n th"},
      {"seventeenth", "s eh1 . v ah0 n . t iy1 n th"},
      {"eighteenth", "ey1 . t iy1 n th"},
      {"nineteenth", "n ay1 n . t iy1 n th"},
      {"twentieth", "t w eh1 n . t iy0 . ah0 th"},
      {"thirtieth", "th er1 . t iy0 . ah0 th"},
      {"fortieth", "f ao1 r . t iy0 . ah0 th"},
      {"fiftieth", "f ih1 f . t iy0 . ah0 th"},
      {"sixtieth", "s ih1 k s . t iy0 . ah0 th"},
      {"seventieth", "s eh1 . v ah0 n . t iy0 . ah0 th"},
      {"eightieth", "ey1 . t iy0 . ah0 th"},
      {"ninetieth", "n ay1 n . t iy0 . ah0 th"},
      {"hundredth", "hh ah1 n . d r ah0 d th"},
      {"thousandth", "th aw1 . z ah0 n d th"},
      {"millionth", "m ih1 l . y ah0 n th"},
      {"billionth", "b ih1 l . y ah0 n th"},
      {"trillionth", "t r ih1 l . y ah0 n th"},
      // Decades, "the 1980s".
      {"tens", "t eh1 n z"},
      {"twenties", "t w eh1 n . t iy0 z"},
      {"thirties", "th er1 . t iy0 z"},
      {"forties", "f ao1 r . t iy0 z"},
      {"fifties", "f ih1 f . t iy0 z"},
      {"sixties", "s ih1 k s . t iy0 z"},
      {"seventies", "s eh1 . v ah0 n . t iy0 z"},
      {"eighties", "ey1 . t iy0 z"},
      {"nineties", "n ay1 n . t iy0 z"},
      {"hundreds", "hh ah1 n . d r ah0 d z"},
      {"thousands", "th aw1 . z ah0 n d z"},
      {"january", "jh ae1 n . y uw0 . eh2 . r iy0"},
      {"february", "f eh1 b . r uw0 . eh2 . r iy0"},
      {"march", "m aa1 r ch"},
      {"april", "ey1 . p r ah0 l"},
      {"may", "m ey1"},
      {"june", "jh uw1 n"},
      {"july", "jh uh0 . l ay1"},
      {"august", "aa1 . g ah0 s t"},
      {"september", "s eh0 p . t eh1 m . b er0"},
      {"october", "aa0 k . t ow1 . b er0"},
      {"november", "n ow0 . v eh1 m . b er0"},
      {"december", "d ih0 . s eh1 m . b er0"},
      // Spelt as they sound, since "a.m.", "p.m." and "o'clock" are no spellings of the lexicon.
      {"ayem", "ey1 . eh1 m"},
      {"peeem", "p iy1 . eh1 m"},
      {"oclock", "ah0 . k l aa1 k"},
      {"seconds", "s eh1 . k ah0 n d z"},
      {"plus", "p l ah1 s"},
      {"equals", "iy1 . k w ah0 l z"},
      {"number", "n ah1 m . b er0"},
      {"mister", "m ih1 s . t er0"},
      {"missus", "m ih1 . s ih0 z"},
      {"doctor", "d aa1 k . t er0"},
      {"saint", "s ey1 n t"},
      // The letter alone, which the letter-to-sound model would read as at the start of a word.
      {"x", "eh1 k s"},
      // Words of everyday text that spelling alone would read wrongly.
      {"a", "ah0"},
      {"an", "ae1 n"},
      {"of", "ah1 v"},
      {"to", "t uw1"},
      {"in", "ih1 n"},
      {"on", "aa1 n"},
      {"at", "ae1 t"},
      {"for", "f ao1 r"},
      {"from", "f r ah1 m"},
      {"by", "b ay1"},
      {"with", "w ih1 dh"},
      {"is", "ih1 z"},
      {"are", "aa1 r"},
      {"was", "w aa1 z"},
      {"were", "w er1"},
      {"be", "b iy1"},
      {"been", "b ih1 n"},
      {"will", "w ih1 l"},
      {"would", "w uh1 d"},
      {"said", "s eh1 d"},
      {"says", "s eh1 z"},
      {"it", "ih1 t"},
      {"its", "ih1 t s"},
      {"this", "dh ih1 s"},
      {"that", "dh ae1 t"},
      {"there", "dh eh1 r"},
      {"their", "dh eh1 r"},
      {"they", "dh ey1"},
      {"he", "hh iy1"},
      {"she", "sh iy1"},
      {"his", "hh ih1 z"},
      {"her", "hh er1"},
      {"our", "aw1 . er0"},
      {"not", "n aa1 t"},
      {"no", "n ow1"},
      {"or", "ao1 r"},
      {"but", "b ah1 t"},
      {"up", "ah1 p"},
      {"out", "aw1 t"},
      {"new", "n uw1"},
      {"year", "y ih1 r"},
      {"years", "y ih1 r z"},
      {"day", "d ey1"},
      {"people", "p iy1 . p ah0 l"},
      {"city", "s ih1 . t iy0"},
      {"who", "hh uw1"},
      {"what", "w ah1 t"},
      {"hello", "hh ah0 . l ow1"},
      {"world", "w er1 l d"},
      {"news", "n uw1 z"},
      {"hour", "aw1 . er0"},
      {"hours", "aw1 . er0 z"},
      {"water", "w ao1 . t er0"},
      {"today", "t ah0 . d ey1"},
      {"some", "s ah1 m"},
      {"come", "k ah1 m"},
      {"do", "d uw1"},
      {"does", "d ah1 z"},
      {"done", "d ah1 n"},
      {"other", "ah1 . dh er0"},
      {"after", "ae1 f . t er0"},
      {"over", "ow1 . v er0"},
      {"about", "ah0 . b aw1 t"},
      {"more", "m ao1 r"},
      {"than", "dh ae1 n"},
      {"into", "ih1 n . t uw0"},
  };
  return *words;
}

std::vector<std::string> EnglishVowels() { return {std::begin(kVowels), std::end(kVowels)}; }

std::vector<std::string> EnglishConsonants() {
  return {std::begin(kConsonants), std::end(kConsonants)};
}

speech::tts::PhonologyDefinitions EnglishPhonology() {
  speech::tts::PhonologyDefinitions definitions;
  definitions.set_language("en");
  definitions.set_region("US");
  definitions.set_spelling_definition("[a-z]+");
  definitions.set_wordid_definition("[a-z_]+");
  definitions.set_legalizing_vowel("ah");
  std::string vowels;
  for (const char* vowel : kVowels) {
    auto* phoneme = definitions.add_phoneme_def();
    phoneme->set_name(vowel);
    phoneme->set_vowel(true);
    vowels += std::string(vowels.empty() ? "" : " ") + vowel;
  }
  for (const char* consonant : kConsonants) definitions.add_phoneme_def()->set_name(consonant);
  // The onsets and codas of English syllables, each position's phonemes as alternatives.
  AddClusters(kOnsets, definitions.mutable_onset());
  AddClusters(kCodas, definitions.mutable_coda());
  for (const int stress : {1, 2, 0}) {
    auto* definition = definitions.add_stress_def();
    definition->set_stress(stress);
    definition->set_vowels(vowels);
  }
  return definitions;
}

std::string EnglishLexiconText() {
  speech::tts::LexiconProto lexicon;
  lexicon.set_header("");
  std::string legal_vowels;
  for (const char* vowel : kVowels) {
    for (const char* stress : {"0", "1", "2"}) {
      legal_vowels += std::string(legal_vowels.empty() ? "" : " ") + vowel + stress;
    }
  }
  lexicon.set_legal_vowels(legal_vowels);
  const auto add = [&lexicon](const std::string& id, const std::string& spelling,
                              const std::string& pronunciation,
                              speech::tts::LexiconProto::Entry::Syntax syntax) {
    auto* entry = lexicon.add_w();
    entry->set_id(id);
    entry->set_c("");
    entry->set_syn(syntax);
    if (!spelling.empty()) {
      auto* s = entry->add_s();
      s->set_id("en.0");
      s->set_v(spelling);
    }
    auto* p = entry->add_p();
    p->set_id("en-US.0");
    p->set_v(pronunciation);
  };
  add("sil", "", "sil", speech::tts::LexiconProto::Entry::SILENCE);
  for (const EnglishWord& word : EnglishWords()) {
    add(word.spelling, word.spelling, word.pronunciation,
        speech::tts::LexiconProto::Entry::UNSPECIFIED);
  }
  return "header: \"MultiLexicon\" lexicons { " + Write(lexicon) + " }";
}

std::string BuildEnglishGrammarArchive(bool compact_tokenizer) {
  Rule tokenize = EnglishTokenizeRule();
  const Rule verbalize = EnglishVerbalizeRule();
  if (!compact_tokenizer) {
    return ArchiveImage({{"TOKENIZE_AND_CLASSIFY", tokenize}, {"ALL", verbalize}});
  }
  // Every label is a byte, so the narrowest widths hold the rule.
  nlp_fst::SortArcsByLabel(&tokenize, nlp_fst::ArcOrder::kByInput);
  const speech::CompactLookAhead<uint8_t, uint8_t, true>::Fst compact(tokenize);
  return ArchiveImage({{"TOKENIZE_AND_CLASSIFY", compact}, {"ALL", verbalize}});
}

std::string EnglishGrammarArchiveName(bool compact_tokenizer) {
  return compact_tokenizer ? "grammar_compact.far" : "grammar.far";
}

std::string EnglishGrammarArchive(bool compact_tokenizer) {
  const char* stored = std::getenv(kStoredEnglishGrammars);
  if (stored == nullptr || *stored == '\0') return BuildEnglishGrammarArchive(compact_tokenizer);
  const std::string path = std::string(stored) + "/" + EnglishGrammarArchiveName(compact_tokenizer);
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  CHECK(file.good() && !bytes.str().empty())
      << path << " cannot be read: " << kStoredEnglishGrammars << " names a folder whose archives "
      << "write_english_grammars has not written";
  return bytes.str();
}

std::string EnglishEngineConfigText(bool spec_serializer) {
  return std::string("textnorm { number_factorization: \"") + kScheme + "\"" +
         (spec_serializer ? " verbalize_using_spec_serializer: true" : "") + " }";
}

std::string EnglishSerializeSpecText() {
  return std::string(
             "class_spec { semiotic_class: \"cardinal\" style_spec { record_spec {"
             " field_path: \"cardinal.integer\" factorization: \"") +
         kScheme + "\" } } }";
}

void WriteEnglishFrontEnd(const std::string& folder, bool spec_serializer, bool compact_tokenizer) {
  const auto write = [&folder](const std::string& name, const std::string& bytes) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << bytes;
    CHECK(file.good()) << folder << "/" << name;
  };
  write("phonology.txt", Write(EnglishPhonology()));
  write("lexicon.txt", EnglishLexiconText());
  write("grammar.far", EnglishGrammarArchive(compact_tokenizer));
  write("engine_config.txt", EnglishEngineConfigText(spec_serializer));
  write("serialize_spec.txt", EnglishSerializeSpecText());
  write("g2p.fst", EnglishG2pModel());
}

sarno::PipelineDef EnglishPipeline(const std::string& subfolder) {
  const std::string at = subfolder.empty() ? "" : subfolder + "/";
  const auto source = [&at](const std::string& file) {
    return "data_source { path: '" + at + file + "' }";
  };
  const std::string text =
      "resource { name: 'phonology' classname: 'Phonology' params {"
      " [speech.tts.DataSourceParams.id] { path: '" +
      at +
      "phonology.txt' } } }"
      "resource { name: 'combined_lexicon' classname: 'LexiconResource' params {"
      " [speech.tts.LexiconResourceParams.id] { phonology_ref: 'phonology' " +
      source("lexicon.txt") +
      " } } }"
      "resource { name: 'engine_config' classname: 'EngineConfig' params {"
      " [speech.tts.DataSourceParams.id] { path: '" +
      at +
      "engine_config.txt' } } }"
      "resource { name: 'serialize_spec' classname: 'SerializeSpec' params {"
      " [speech.tts.DataSourceParams.id] { path: '" +
      at +
      "serialize_spec.txt' } } }"
      "resource { name: 'grammar' classname: 'GrmManager' params {"
      " [speech.tts.GrmFarResourceParams.id] { " +
      source("grammar.far") +
      " } } }"
      "resource { name: 'utf8_utils' classname: 'Utf8UtilsResource' params {"
      " [speech.tts.Utf8UtilsResourceParams.id] { phonology_ref: 'phonology' } } }"
      "resource { name: 'tokenizer' classname: 'TokenizeAndClassifyGrm' params {"
      " [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar' utf8_utils_ref: "
      "'utf8_utils' } } }"
      "resource { name: 'verbalizer' classname: 'VerbalizeGrm' params {"
      " [speech.tts.ResourceReferenceParams.id] { grm_far_ref: 'grammar'"
      " serialization_spec_ref: 'serialize_spec' } } }"
      "stream { name: 'input' classname: 'TokenizeAndClassifyGrmStream' params {"
      " [speech.tts.ResourceReferenceParams.id] { tokenize_and_classify_grm_algo_ref: 'tokenizer' "
      "} } }"
      "stream { name: 'verbalize' classname: 'VerbalizeGrmStream' params {"
      " [speech.tts.ResourceReferenceParams.id] { verbalize_grm_algo_ref: 'verbalizer' } } }"
      "resource { name: 'g2p' classname: 'PronunciationGenerator' params {"
      " [speech.tts.PronunciationGeneratorResourceParams.id] { phonology_ref: 'phonology' "
      "fst_g2p_data_source { path: '" +
      at +
      "g2p.fst' } } } }"
      "stream { name: 'pronounce' classname: 'PronounceStream' params {"
      " [speech.tts.ResourceReferenceParams.id] { pronunciation_generator_ref: 'g2p' } } }"
      "stream { name: 'controller_events' classname: 'UtteranceToEventStream' }"
      "connect { from: 'input' to: 'verbalize' }"
      "connect { from: 'verbalize' to: 'pronounce' }"
      "connect { from: 'pronounce' to: 'controller_events' }";
  sarno::PipelineDef definition;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &definition)) << text;
  return definition;
}

}  // namespace samples
