#include "samples/vocalis/english/english_front_end.h"

#include <google/protobuf/text_format.h>

#include <fstream>

#include "base/logging.h"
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

constexpr const char* kDigits[] = {"zero", "one", "two",   "three", "four",
                                   "five", "six", "seven", "eight", "nine"};
constexpr const char* kTeens[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char* kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDigitBytes[] = "0123456789";
constexpr char kBoundary[] = "<pre></pre>";
// The number scheme whose factorised digits the "ALL" rule reads.
constexpr char kScheme[] = "WShort";

std::string Write(const google::protobuf::Message& message) {
  std::string text;
  CHECK(google::protobuf::TextFormat::PrintToString(message, &text));
  return text;
}

// Reads the factorised digits of a number below 10000, such as 4[E1]2, and writes its words, each
// followed by a space.
Rule NumberInWords() {
  std::vector<Rule> digit;
  for (int d = 1; d <= 9; ++d) {
    digit.push_back(Cross(std::to_string(d), std::string(kDigits[d]) + " "));
  }
  const Rule nonzero = Union(digit);
  std::vector<Rule> below_hundred = {nonzero};
  for (int u = 0; u <= 9; ++u) {
    below_hundred.push_back(Cross("1[E1]" + std::string(u == 0 ? "" : std::to_string(u)),
                                  std::string(kTeens[u]) + " "));
  }
  for (int t = 2; t <= 9; ++t) {
    below_hundred.push_back(Concatenate(
        {Cross(std::to_string(t) + "[E1]", std::string(kTens[t]) + " "), Optional(nonzero)}));
  }
  const Rule thousands = Concatenate({nonzero, Cross("[E3]", "thousand ")});
  const Rule hundreds = Concatenate({nonzero, Cross("[E2]", "hundred ")});
  const Rule rest = Union(below_hundred);
  return Union({Cross("0", "zero "), Concatenate({thousands, Optional(hundreds), Optional(rest)}),
                Concatenate({hundreds, Optional(rest)}), rest});
}

// The two ways a cardinal reaches the verbaliser: by reflection and by the serialisation spec.
Rule VerbalizeRule() {
  const Rule number = Concatenate({Cross(std::string(kScheme) + ":", ""), NumberInWords()});
  const Rule quote = Optional(Cross("\"", ""));
  return Union(
      {Concatenate({Cross("cardinal { integer: ", ""), quote, number, quote, Cross(" }", "")}),
       Concatenate({Cross("cardinal|integer:", ""), number, Cross("|", "")})});
}

// Words and numbers between spaces; a comma after a token and a full stop or question mark at the
// end are read and dropped.
Rule TokenizeRule() {
  const Rule word = Concatenate(
      {Cross("", "tokens { name: \""), OneOrMore(CopyAnyOf(kLetters)), Cross("", "\" } ")});
  const Rule number = Concatenate({Cross("", "tokens { cardinal { integer: \""),
                                   OneOrMore(CopyAnyOf(kDigitBytes)), Cross("", "\" } } ")});
  const Rule token = Union({word, number});
  const Rule spaces = OneOrMore(Cross(" ", ""));
  const Rule separator = Concatenate({Optional(Cross(",", "")), spaces});
  const Rule boundary = Optional(Concatenate({Cross(kBoundary, ""), Closure(Cross(" ", ""))}));
  return Concatenate({boundary, Closure(Cross(" ", "")), token,
                      Closure(Concatenate({separator, token})), Optional(Cross(".", "")),
                      Optional(Cross("?", "")), Closure(Cross(" ", "")), boundary});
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

std::string EnglishGrammarArchive(bool compact_tokenizer) {
  Rule tokenize = TokenizeRule();
  if (!compact_tokenizer) {
    return ArchiveImage({{"TOKENIZE_AND_CLASSIFY", tokenize}, {"ALL", VerbalizeRule()}});
  }
  // Every label is a byte, so the narrowest widths hold the rule.
  nlp_fst::SortArcsByLabel(&tokenize, nlp_fst::ArcOrder::kByInput);
  const speech::CompactLookAhead<uint8_t, uint8_t, true>::Fst compact(tokenize);
  return ArchiveImage({{"TOKENIZE_AND_CLASSIFY", compact}, {"ALL", VerbalizeRule()}});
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
      "stream { name: 'pronounce' classname: 'PronounceStream' params {"
      " [speech.tts.ResourceReferenceParams.id] {} } }"
      "stream { name: 'controller_events' classname: 'UtteranceToEventStream' }"
      "connect { from: 'input' to: 'verbalize' }"
      "connect { from: 'verbalize' to: 'pronounce' }"
      "connect { from: 'pronounce' to: 'controller_events' }";
  sarno::PipelineDef definition;
  CHECK(google::protobuf::TextFormat::ParseFromString(text, &definition)) << text;
  return definition;
}

}  // namespace samples
