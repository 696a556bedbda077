#include "vocalis/morphology/analyzer/sequence_analyzer.h"

#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/files/test_files.h"
#include "tests/support/morphology/sample_packs.h"
#include "vocalis/morphology/analyzer/russian_corrections.h"

namespace speech::tts::nlp::morphology {
namespace {

using speech::fenra::NativeLogCapture;
using test_support::PackContents;
using testing::ElementsAre;
using testing::HasSubstr;

const test_support::FakeJvm jvm;

class Analyzer {
 public:
  Analyzer(const PackContents& contents, const std::string& language) {
    EXPECT_TRUE(pack_.Load(test_support::OpenBytes(test_support::PackBytes(contents))));
    EXPECT_TRUE(CreateSequenceAnalyzer(&analyzer_, language, pack_));
  }

  std::vector<Analysis> Analyze(const std::vector<std::string>& tokens) const {
    std::vector<Analysis> analyses;
    EXPECT_TRUE(analyzer_->Analyze(tokens, &analyses));
    EXPECT_EQ(analyses.size(), tokens.size());
    return analyses;
  }

  // One attribute of one token's analysis; "-" when it has none.
  std::string Value(const std::vector<std::string>& tokens, int token,
                    const std::string& attribute) const {
    const std::vector<Analysis> analyses = Analyze(tokens);
    const auto it = analyses.at(token).find(attribute);
    return it != analyses.at(token).end() ? it->second : "-";
  }

  const MorphologyPack& pack() const { return pack_; }
  const BaseSequenceAnalyzer& analyzer() const { return *analyzer_; }

 private:
  MorphologyPack pack_;
  std::unique_ptr<BaseSequenceAnalyzer> analyzer_;
};

const Analyzer& Russian() {
  static const auto* const analyzer = new Analyzer(test_support::RussianPack().contents, "ru");
  return *analyzer;
}

TEST(RussianSequenceAnalyzer, CorrectsTenseSuppletionAndTheCaseOfNumbers) {
  struct Case {
    std::vector<std::string> tokens;
    int token;
    std::string attribute;
    std::string value;
  };
  const Case cases[] = {
      {{"Есть", "кот"}, 0, "tense", "present"},
      {{"Есть", "кот"}, 0, "BASE_FORM", "Быть"},
      {{"кот", "будет"}, 1, "tense", "future"},
      {{"люди"}, 0, "suppletive", "true"},
      {{"человека"}, 0, "suppletive", "false"},
      {{"кот"}, 0, "suppletive", "-"},
      {{"к", "5", "домам"}, 1, "case", "dative"},
      {{"5", "домах"}, 0, "case", "prepositional"},
      {{"5", "домов"}, 0, "case", "genitive"},
      {{"дом", "5"}, 1, "case", "nominative"},
      {{"Дом", "5"}, 1, "case", "genitive"},  // The base form is compared exactly.
      {{"дом", "кот", "5"}, 2, "case", "genitive"},
      {{"вижу", "кота"}, 1, "case", "genitive"},  // Animate masculine accusative.
      {{"вижу", "маму"}, 1, "case", "accusative"},
      {{"вижу", "стол"}, 1, "case", "accusative"},
      {{"нет", "стола"}, 1, "case", "genitive"},
      {{"красная"}, 0, "BASE_FORM", "красный"},
      {{"-"}, 0, "POS", "PNCT"},
      {{"-"}, 0, "BASE_FORM", "--"},
      {{"Мурка"}, 0, "POS", "UNK"},
      {{"Мурка"}, 0, "BASE_FORM", "Мурка"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Russian().Value(c.tokens, c.token, c.attribute), c.value)
        << testing::PrintToString(c.tokens) << " " << c.attribute;
  }
}

TEST(RussianSequenceAnalyzer, KeepsTheLexiconsAttributesForThePartOfSpeech) {
  const std::vector<Analysis> analyses = Russian().Analyze({"мы", "стали"});
  EXPECT_EQ(
      analyses[1],
      (Analysis{{"BASE_FORM", "стать"}, {"POS", "V"}, {"number", "plural"}, {"tense", "past"}}));
  EXPECT_EQ(Russian().Analyze({"кот"})[0], (Analysis{{"BASE_FORM", "кот"},
                                                     {"POS", "N"},
                                                     {"animacy", "animate"},
                                                     {"case", "nominative"},
                                                     {"gender", "masculine"},
                                                     {"number", "singular"}}));
}

// The probability that the generated models give each value, worked out from their weights.
class Oracle {
 public:
  explicit Oracle(const test_support::SamplePack& pack) : pack_(pack) {}

  double Probability(const std::string& model_name, const ::nlp::morphology::FeatureSet& features,
                     const std::string& label) const {
    for (const test_support::ModelContents& model : pack_.contents.models) {
      if (model.name != model_name) continue;
      std::vector<double> scores(model.labels.size(), 0.0);
      for (const auto& [feature, weights] : model.weights) {
        if (features.count(feature) == 0) continue;
        if (weights.size() == 1) {
          scores[1] += test_support::StoredWeight(weights[0], model);
        } else {
          for (size_t j = 0; j < weights.size(); ++j) {
            scores[j] += test_support::StoredWeight(weights[j], model);
          }
        }
      }
      double sum = 0;
      for (const double score : scores) sum += std::exp(score);
      for (size_t j = 0; j < model.labels.size(); ++j) {
        if (model.labels[j] == label) return std::exp(scores[j]) / sum;
      }
      return 0.0;
    }
    ADD_FAILURE() << model_name;
    return 0;
  }

 private:
  const test_support::SamplePack& pack_;
};

TEST(RussianSequenceAnalyzer, ContextDecidesAnAmbiguousWordAsEnumerationDoes) {
  const test_support::SamplePack sample = test_support::RussianPack();
  const Oracle oracle(sample);
  const SuffixLexicon* lexicon = static_cast<const SuffixLexicon*>(Russian().pack().lexicon());
  const std::vector<std::string> contexts = {"мы", "из", "кот", "5", ",", "вижу", "нет"};
  std::set<std::string> chosen;
  for (const std::string& before : contexts) {
    const std::vector<std::string> tokens = {before, "стали"};
    // Every reading of the ambiguous word, scored by each model on which the readings differ;
    // case places no restriction in Russian, so its model does not take part.
    ::nlp::morphology::TokenAnalyses candidates(2);
    for (size_t i = 0; i < 2; ++i) lexicon->Lookup(tokens[i], {}, &candidates[i]);
    std::vector<::nlp::morphology::FeatureSet> features;
    ::nlp::morphology::RussianFeaturesMaker().MakeFeatures(candidates, tokens, 0, &features);
    std::string best;
    double best_score = -1;
    for (const Analysis& reading : candidates[1]) {
      double score = 1;
      for (const char* model : {"POS", "animacy", "gender", "number", "tense"}) {
        const auto value = reading.find(model);
        score *=
            oracle.Probability(model, features[1], value != reading.end() ? value->second : "NONE");
      }
      if (score > best_score) {
        best_score = score;
        best = reading.at("BASE_FORM");
      }
    }
    const std::string found = Russian().Value(tokens, 1, "BASE_FORM");
    EXPECT_EQ(found, best) << before;
    chosen.insert(found);
  }
  EXPECT_THAT(chosen, ElementsAre("сталь", "стать"));
  EXPECT_EQ(Russian().Value({"мы", "стали"}, 1, "BASE_FORM"), "стать");
  EXPECT_EQ(Russian().Value({"из", "стали"}, 1, "BASE_FORM"), "сталь");
}

TEST(SequenceAnalyzer, TheFormWithAContextAnswersAsTheFormWithout) {
  const Analyzer& russian = Russian();
  const std::vector<std::string> tokens = {"мы", "стали"};
  const int context = 7;
  std::vector<Analysis> analyses = {{{"stale", "x"}}};
  EXPECT_TRUE(russian.analyzer().Analyze(tokens, &analyses, &context));
  EXPECT_EQ(analyses, russian.Analyze(tokens));
  EXPECT_TRUE(russian.analyzer().Analyze({}, &analyses, nullptr));
  EXPECT_TRUE(analyses.empty());
}

TEST(SequenceAnalyzer, AnEmptySentenceHasNoAnalyses) {
  std::vector<Analysis> analyses = {{{"stale", "x"}}};
  EXPECT_TRUE(Russian().analyzer().Analyze({}, &analyses));
  EXPECT_TRUE(analyses.empty());
}

TEST(SequenceAnalyzer, RefusesOtherLanguagesAndPacksThatAreNotLoaded) {
  NativeLogCapture log;
  std::unique_ptr<BaseSequenceAnalyzer> analyzer;
  EXPECT_FALSE(CreateSequenceAnalyzer(&analyzer, "de", Russian().pack()));
  EXPECT_THAT(log.Take(), HasSubstr("Language de is currently unsupported"));
  const MorphologyPack unloaded;
  EXPECT_FALSE(CreateSequenceAnalyzer(&analyzer, "pl", unloaded));
  EXPECT_THAT(log.Take(), HasSubstr("Failed to initialize analyzer for language pl"));
}

TEST(SequenceAnalyzer, APackWithoutAModelFailsTheSentenceInOrder) {
  PackContents contents = test_support::RussianPack().contents;
  for (auto it = contents.models.begin(); it != contents.models.end(); ++it) {
    if (it->name == "gender") {
      contents.models.erase(it);
      break;
    }
  }
  MorphologyPack pack;
  ASSERT_TRUE(pack.Load(test_support::OpenBytes(test_support::PackBytes(contents))));
  std::unique_ptr<BaseSequenceAnalyzer> analyzer;
  ASSERT_TRUE(CreateSequenceAnalyzer(&analyzer, "ru", pack));
  NativeLogCapture log;
  std::vector<Analysis> analyses;
  EXPECT_FALSE(analyzer->Analyze({"вижу", "кот"}, &analyses));
  EXPECT_THAT(log.Take(), HasSubstr("Map key not found: gender"));
  EXPECT_EQ(analyses[0].at("POS"), "V");
}

// A lexicon that gives fixed analyses, or fails.
class FixedLexicon : public ::nlp::morphology::Lexicon {
 public:
  explicit FixedLexicon(std::vector<Analysis> analyses, bool succeeds = true)
      : analyses_(std::move(analyses)), succeeds_(succeeds) {}
  bool Lookup(const std::string&, const Analysis&, std::vector<Analysis>* out) const override {
    *out = analyses_;
    return succeeds_;
  }

 private:
  std::vector<Analysis> analyses_;
  bool succeeds_;
};

struct RussianCreator : ::nlp::morphology::RussianFeatureAttributeCreator {
  explicit RussianCreator(const ::nlp::morphology::Lexicon* lexicon)
      : RussianFeatureAttributeCreator(lexicon) {}
};
struct PolishCreator : ::nlp::morphology::PolishFeatureAttributeCreator {
  explicit PolishCreator(const ::nlp::morphology::Lexicon* lexicon)
      : PolishFeatureAttributeCreator(lexicon) {}
};

TEST(FeatureAttributeCreators, CompleteTheLexiconsAnalyses) {
  std::vector<Analysis> analyses;
  const FixedLexicon unknown({});
  EXPECT_TRUE(PolishCreator(&unknown).LookupAnalyses(true, "Kot", &analyses));
  EXPECT_THAT(analyses, ElementsAre(Analysis{{"POS", "UNKN"}, {"BASE_FORM", "kot"}}));
  EXPECT_TRUE(PolishCreator(&unknown).LookupAnalyses(false, "Kot", &analyses));
  EXPECT_THAT(analyses, ElementsAre(Analysis{{"POS", "UNKN"}, {"BASE_FORM", "Kot"}}));

  const FixedLexicon two({{{"POS", "N"}, {"BASE_FORM", "a"}}, {{"BASE_FORM", "b"}}});
  EXPECT_TRUE(RussianCreator(&two).LookupAnalyses(false, "x", &analyses));
  EXPECT_THAT(analyses, ElementsAre(Analysis{{"POS", "N"}, {"BASE_FORM", "a"}},
                                    Analysis{{"POS", "UNK"}, {"BASE_FORM", "b"}}));
  EXPECT_TRUE(RussianCreator(&unknown).LookupAnalyses(false, "x", &analyses));
  EXPECT_THAT(analyses, ElementsAre(Analysis{{"POS", "UNK"}, {"BASE_FORM", "x"}}));

  NativeLogCapture log;
  const FixedLexicon failing({}, false);
  EXPECT_FALSE(RussianCreator(&failing).LookupAnalyses(false, "x", &analyses));
  EXPECT_TRUE(PolishCreator(&failing).LookupAnalyses(false, "x", &analyses));
  EXPECT_THAT(log.Take(), HasSubstr("Lexicon analyses failed for 'x'"));
}

TEST(FeatureAttributeCreators, TellWhichValuesAValueStandsFor) {
  const FixedLexicon none({});
  const RussianCreator russian(&none);
  std::set<std::string> values = {"stale"};
  russian.CompatibleValues("case", "nominative", &values);
  EXPECT_TRUE(values.empty());
  russian.CompatibleValues("case", "locative", &values);
  EXPECT_THAT(values, ElementsAre("locative", "prepositional"));
  russian.CompatibleValues("case", "vocative", &values);
  EXPECT_THAT(values, ElementsAre("nominative", "vocative"));
  russian.CompatibleValues("gender", "feminine", &values);
  EXPECT_THAT(values, ElementsAre("feminine"));
  PolishCreator(&none).CompatibleValues("case", "loc", &values);
  EXPECT_THAT(values, ElementsAre("loc"));
  EXPECT_FALSE(russian.PredictsUnlistedWords());
}

TEST(RussianCorrections, ApplyToTheAnalysesTheyAreGiven) {
  ::nlp::morphology::InitRussianCorrectionTables();
  Analysis be = {{"POS", "verb_present_future"}, {"BASE_FORM", "быть"}, {"tense", "past"}};
  ::nlp::morphology::AddTenseOfBe("есть", &be);
  EXPECT_EQ(be["tense"], "past");

  // Only the second number takes the dative: the case it had before never chains.
  std::vector<Analysis> numbers = {{{"BASE_FORM", "1"}, {"case", "nominative"}},
                                   {{"BASE_FORM", "2"}, {"case", "nominative"}},
                                   {{"BASE_FORM", "x"}, {"case", "dative"}}};
  ::nlp::morphology::PropagateCaseToNumerals({"1", "2", "x"}, &numbers);
  EXPECT_EQ(numbers[0]["case"], "nominative");
  EXPECT_EQ(numbers[1]["case"], "dative");

  std::vector<Analysis> animate = {
      {{"animacy", "animate"}, {"case", "accusative"}, {"gender-number", "undefined-plural"}},
      {{"animacy", "animate"},
       {"case", "accusative"},
       {"gender-number", "feminine-singular"},
       {"gender", "masculine"}},
      {{"animacy", "animate"}, {"case", "accusative"}, {"number", "plural"}},
      {{"animacy", "inanimate"}, {"case", "accusative"}, {"gender", "masculine"}},
  };
  ::nlp::morphology::FixAnimateAccusative(&animate);
  EXPECT_EQ(animate[0]["case"], "genitive");
  EXPECT_EQ(animate[1]["case"], "accusative");
  EXPECT_EQ(animate[2]["case"], "genitive");
  EXPECT_EQ(animate[3]["case"], "accusative");
}

TEST(PolishSequenceAnalyzer, DecidesByContextAndLowerCasesTheFirstWord) {
  const Analyzer polish(test_support::PolishPack().contents, "pl");
  EXPECT_EQ(polish.Value({"ma", "kota"}, 1, "case"), "acc");
  EXPECT_EQ(polish.Value({"nie", "kota"}, 1, "case"), "gen");
  EXPECT_EQ(polish.Value({"ma", "kota"}, 1, "BASE_FORM"), "kot");
  EXPECT_EQ(polish.Analyze({"Kot"})[0], (Analysis{{"POS", "UNKN"}, {"BASE_FORM", "kot"}}));
  // After an opening quotation mark the second word starts the sentence too.
  EXPECT_EQ(polish.Value({"\"", "Kot"}, 1, "BASE_FORM"), "kot");
  EXPECT_EQ(polish.Value({"«", "Kot"}, 1, "BASE_FORM"), "Kot");
}

TEST(PolishSequenceAnalyzer, TakesTheFirstOfEquallyProbableReadings) {
  // Alone, "kota" is as likely genitive as accusative; the accusative reading comes first.
  const Analyzer polish(test_support::PolishPack().contents, "pl");
  EXPECT_EQ(polish.Value({"kota"}, 0, "case"), "acc");
}

TEST(PolishSequenceAnalyzer, KeepsAffixesTheIdAndADifferentAlternativeBaseForm) {
  test_support::SamplePack sample = test_support::PolishPack();
  test_support::LexiconContents& lexicon = sample.contents.lexicon;
  lexicon.words["kotek"] = lexicon.sets.size();
  lexicon.sets.push_back({{{"POS", "subst"},
                           {"case", "nom"},
                           {"number", "sg"},
                           {"BASE_FORM", "kot"},
                           {"ALT_BASE_FORM", "kot"},
                           {"id", ""},
                           {"SUF_dim", "ek"},
                           {"edit", ""}}});
  lexicon.words["kotka"] = lexicon.sets.size();
  lexicon.sets.push_back({{{"POS", "subst"},
                           {"case", "gen"},
                           {"number", "sg"},
                           {"ALT_BASE_FORM", "kotek"},
                           {"id", "pl.17"},
                           {"edit", "kot"}}});
  const Analyzer polish(sample.contents, "pl");
  EXPECT_EQ(polish.Analyze({"kotek"})[0], (Analysis{{"POS", "subst"},
                                                    {"case", "nom"},
                                                    {"number", "sg"},
                                                    {"SUF_dim", "ek"},
                                                    {"BASE_FORM", "kot"}}));
  EXPECT_EQ(polish.Analyze({"kotka"})[0], (Analysis{{"POS", "subst"},
                                                    {"case", "gen"},
                                                    {"number", "sg"},
                                                    {"BASE_FORM", "kot"},
                                                    {"ALT_BASE_FORM", "kotek"},
                                                    {"id", "pl.17"}}));
}

TEST(PolishSequenceAnalyzer, PredictsPrefixesThatTheTokenBegins) {
  test_support::SamplePack sample = test_support::PolishPack();
  sample.contents.models.push_back(
      {"PRE_neg",
       {"NONE", "nie", "xx"},
       {},
       {{"Lex:niebieski:0", {0.0f, 3.0f, 0.0f}}, {"Lex:bieski:0", {0.0f, 0.0f, 3.0f}}}});
  const Analyzer polish(sample.contents, "pl");
  EXPECT_EQ(polish.Analyze({"a", "niebieski"})[1],
            (Analysis{{"POS", "UNKN"}, {"PRE_neg", "nie"}, {"BASE_FORM", "bieski"}}));
  EXPECT_EQ(polish.Analyze({"a", "bieski"})[1],
            (Analysis{{"POS", "UNKN"}, {"BASE_FORM", "bieski"}}));
}

}  // namespace
}  // namespace speech::tts::nlp::morphology
