#include "tests/support/morphology/sample_packs.h"

#include <map>
#include <set>

namespace test_support {
namespace {

using nlp::morphology::Analysis;

constexpr char kNone[] = "NONE";
constexpr float kVote = 2.0f;  // Shared among a word's analyses.

// Analyses are written as "POS=N case=genitive edit=1__0_0__0_".
Analysis A(const std::string& text) {
  Analysis analysis;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string field = text.substr(start, end - start);
    const size_t equals = field.find('=');
    analysis[field.substr(0, equals)] = field.substr(equals + 1);
    start = end + 1;
  }
  if (analysis.count("edit") == 0) analysis["edit"] = "";
  return analysis;
}

// One model per attribute, its labels every value seen and "NONE"; each word votes for the values
// of its analyses through its own feature, and so does each part of speech's ONLY feature.
std::vector<ModelContents> GenerateModels(const std::vector<std::string>& attributes,
                                          const std::vector<SampleWord>& words,
                                          const std::vector<ContextWeight>& context) {
  std::map<std::string, std::set<std::string>> labels;
  std::map<std::string, std::map<std::string, std::map<std::string, float>>> votes;
  std::set<std::string> parts_of_speech;
  for (const std::string& attribute : attributes) labels[attribute].insert(kNone);
  for (const SampleWord& word : words) {
    const bool is_feature = word.surface.find(':') != std::string::npos;
    const std::string feature = is_feature ? word.surface : "Lex:" + word.surface + ":0";
    for (const Analysis& analysis : word.analyses) {
      for (const std::string& attribute : attributes) {
        const auto value = analysis.find(attribute);
        const std::string label = value != analysis.end() ? value->second : kNone;
        labels[attribute].insert(label);
        votes[attribute][feature][label] += kVote / word.analyses.size();
      }
      parts_of_speech.insert(analysis.at("POS"));
    }
  }
  for (const std::string& pos : parts_of_speech) votes["POS"]["POS:" + pos + ":ONLY:0"][pos] += 1;
  for (const ContextWeight& weight : context) {
    votes[weight.model][weight.feature][weight.label] += weight.weight;
  }

  std::vector<ModelContents> models;
  for (const std::string& attribute : attributes) {
    ModelContents& model = models.emplace_back();
    model.name = attribute;
    model.labels.assign(labels[attribute].begin(), labels[attribute].end());
    const bool binary = model.labels.size() == 2;
    for (const auto& [feature, by_label] : votes[attribute]) {
      std::vector<float>& weights = model.weights[feature];
      for (const std::string& label : model.labels) {
        const auto vote = by_label.find(label);
        weights.push_back(vote != by_label.end() ? vote->second : 0.0f);
      }
      // A binary model scores its second label against the first.
      if (binary) weights = {weights[1] - weights[0]};
    }
  }
  return models;
}

LexiconContents GenerateLexicon(const std::vector<SampleWord>& words,
                                const std::vector<SampleWord>& endings) {
  LexiconContents lexicon;
  for (const auto& [entries, trie] :
       {std::pair{&words, &lexicon.words}, std::pair{&endings, &lexicon.endings}}) {
    for (const SampleWord& entry : *entries) {
      (*trie)[entry.surface] = lexicon.sets.size();
      lexicon.sets.push_back(entry.analyses);
    }
  }
  return lexicon;
}

}  // namespace

SamplePack RussianPack() {
  const std::string noun = "POS=N ";
  const std::vector<SampleWord> words = {
      {"кот", {A(noun + "case=nominative number=singular gender=masculine animacy=animate")}},
      {"кота",
       {A(noun + "case=genitive number=singular gender=masculine animacy=animate edit=1__0_0__0_"),
        A(noun +
          "case=accusative number=singular gender=masculine animacy=animate edit=1__0_0__0_")}},
      {"стол",
       {A(noun + "case=nominative number=singular gender=masculine animacy=inanimate"),
        A(noun + "case=accusative number=singular gender=masculine animacy=inanimate")}},
      {"стола",
       {A(noun +
          "case=genitive number=singular gender=masculine animacy=inanimate edit=1__0_0__0_")}},
      {"маму",
       {A(noun +
          "case=accusative number=singular gender=feminine animacy=animate edit=1_а_0_0__0_")}},
      {"стали",
       {A(noun +
          "case=genitive number=singular gender=feminine animacy=inanimate edit=1_ь_0_0__0_"),
        A("POS=V number=plural tense=past edit=2_ть_0_0__0_")}},
      {"дом",
       {A(noun + "case=nominative number=singular gender=masculine animacy=inanimate"),
        A(noun + "case=accusative number=singular gender=masculine animacy=inanimate")}},
      {"домам", {A(noun + "case=dative number=plural animacy=inanimate edit=2__0_0__0_")}},
      {"домах", {A(noun + "case=prepositional number=plural animacy=inanimate edit=2__0_0__0_")}},
      {"домов", {A(noun + "case=genitive number=plural animacy=inanimate edit=2__0_0__0_")}},
      {"люди", {A(noun + "case=nominative number=plural animacy=animate edit=человек")}},
      {"человека",
       {A(noun +
          "case=genitive number=singular gender=masculine animacy=animate edit=1__0_0__0_")}},
      {"мы", {A("POS=PRON number=plural")}},
      {"вижу", {A("POS=V number=singular edit=видеть")}},
      {"есть", {A("POS=verb_present_future number=singular edit=быть")}},
      {"будет", {A("POS=verb_present_future number=singular edit=быть")}},
      {"из", {A("POS=PREP")}},
      {"к", {A("POS=PREP")}},
      {"нет", {A("POS=PART")}},
      {"--", {A("POS=PNCT")}},
      {",", {A("POS=PNCT")}},
      {".", {A("POS=PNCT")}},
  };
  std::vector<SampleWord> endings = {
      {"ая", {A("POS=ADJ case=nominative number=singular gender=feminine edit=2_ый_0_0__0_")}},
  };
  for (char digit = '0'; digit <= '9'; ++digit) {
    endings.push_back({std::string(1, digit), {A("POS=NUM case=genitive")}});
  }

  std::vector<SampleWord> voters = words;
  voters.push_back({"Ascii,DigitsOnly:0", {A("POS=NUM case=genitive")}});
  voters.push_back({"Suffix-2:ая:0", endings[0].analyses});
  voters.push_back({"POS:UNK:ONLY:0", {A("POS=UNK")}});
  SamplePack pack;
  pack.context = {
      {"Lex:мы:-1", "POS", "V", 4.0f},
      {"Lex:из:-1", "POS", "N", 4.0f},
      {"Lex:вижу:-1", "case", "accusative", 4.0f},
      {"Lex:нет:-1", "case", "genitive", 4.0f},
  };
  PackContents& contents = pack.contents;
  contents.config_lines = {
      "POS=N\tlong_name=noun\tattr=animacy,case,gender,number",
      "POS=V\tlong_name=verb\tattr=number,tense",
      "POS=verb_present_future\tattr=number",
      "POS=ADJ\tattr=case,gender,number",
      "POS=NUM\tattr=case",
      "POS=PRON\tattr=number",
      "POS=PREP",
      "POS=PART",
      "POS=PNCT",
      "POS=UNK",
      "attribute=case\tvalues=nominative,genitive,dative,accusative,instrumental,prepositional",
      "attribute=number\tvalues=singular,plural",
      "attribute=gender\tvalues=masculine,feminine,neuter",
      "attribute=animacy\tvalue=animate\tlong_name=animate",
      "attribute=animacy\tvalue=inanimate\tlong_name=inanimate",
      "attribute=tense\tvalues=past,present,future",
  };
  contents.lexicon = GenerateLexicon(words, endings);
  contents.lexicon.case_insensitive = true;
  contents.models =
      GenerateModels({"POS", "animacy", "case", "gender", "number", "tense"}, voters, pack.context);
  return pack;
}

SamplePack PolishPack() {
  const std::vector<SampleWord> words = {
      {"kot", {A("POS=subst case=nom number=sg")}},
      {"kota",
       {A("POS=subst case=gen number=sg edit=1__0_0__0_"),
        A("POS=subst case=acc number=sg edit=1__0_0__0_")}},
      {"ma", {A("POS=fin number=sg edit=mieć")}},
      {"nie", {A("POS=qub")}},
  };
  SamplePack pack;
  pack.context = {{"Lex:ma:-1", "case", "acc", 4.0f}, {"Lex:nie:-1", "case", "gen", 4.0f}};
  PackContents& contents = pack.contents;
  contents.config_lines = {
      "POS=subst\tattr=case,number",        "POS=fin\tattr=number",           "POS=qub", "POS=UNKN",
      "attribute=case\tvalues=nom,gen,acc", "attribute=number\tvalues=sg,pl",
  };
  std::vector<SampleWord> voters = words;
  voters.push_back({"POS:UNKN:ONLY:0", {A("POS=UNKN")}});
  contents.lexicon = GenerateLexicon(words, {});
  contents.lexicon.language = "pl";
  contents.models = GenerateModels({"POS", "case", "number"}, voters, pack.context);
  return pack;
}

}  // namespace test_support
