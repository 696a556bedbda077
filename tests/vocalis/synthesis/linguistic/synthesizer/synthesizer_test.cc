#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/test_voice.h"

namespace speech::fenra {
namespace {

using test_support::ParseParams;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Prepares requests, and leaves the acoustic work undone.
class PreparingSynthesizer : public Synthesizer {
 public:
  bool Process(SynthesisRequest* request) override { return PrepareUtterance(request); }
  bool GenerateWaveform(SynthesisRequest*) override { return false; }
  std::unique_ptr<SynthesisState> NewSynthesisState(SynthesisRequest*) override { return nullptr; }
  int SynthesizeBuffered(SynthesisRequest*, int16_t*, int, SynthesisState*) override { return 0; }
  bool RunSynthesis(SynthesisRequest*, int, const LinguisticUtterance*, const Track*) override {
    return false;
  }
  int SampleRate() const override { return -1; }
  bool LoadVoice(tts::FileResource&) override { return false; }
};

constexpr char kVoice[] = R"(
specification.segment.this { "description" } ;
specification.syllable.this { "stress" } ;
label_features.description "D" ; label_features.stress "S" ;
)";

class SynthesizerTest : public testing::Test {
 protected:
  SynthesizerTest()
      : params_(ParseParams(std::string(test_support::kTestVoicePhoneDefs) + kVoice)) {
    synthesizer_.set_params(&params_);
    request_.utterance = std::make_unique<LinguisticUtterance>();
  }

  void AddWord(const std::string& name, const std::string& pron) {
    LinguisticItem* word = request_.utterance->words().AppendNew();
    word->features().SetString("name", name);
    word->features().SetString("pron", pron);
  }

  std::vector<std::string> SpecificationNames() {
    std::vector<std::string> names;
    for (const LinguisticItem* spec = request_.utterance->specifications().head(); spec;
         spec = spec->next()) {
      names.push_back(spec->GetString("name"));
    }
    return names;
  }

  EngineLogCapture log_;
  TreeMap params_;
  PreparingSynthesizer synthesizer_;
  SynthesisRequest request_;
};

TEST_F(SynthesizerTest, CompilesTheAttributesOnceAndRetriesAFailure) {
  PreparingSynthesizer unset;
  EXPECT_FALSE(unset.CompileLinguisticAttributes());
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to compile linguistic attributes. Params not set."));

  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  const LinguisticAttributes* compiled = synthesizer_.attributes();
  EXPECT_TRUE(synthesizer_.CompileLinguisticAttributes());
  EXPECT_EQ(synthesizer_.attributes(), compiled);

  PreparingSynthesizer broken;
  const TreeMap no_phones;
  broken.set_params(&no_phones);
  EXPECT_FALSE(broken.CompileLinguisticAttributes());
  EXPECT_FALSE(broken.CompileLinguisticAttributes());
  EXPECT_EQ(broken.attributes(), nullptr);
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to load linguistic attributes"));
}

TEST_F(SynthesizerTest, PreparesOneSpecificationPerPhoneOrDiphone) {
  params_.SetString("unit_type", "phone");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  AddWord("sil", "sil");
  AddWord("cat", "k a1 t");
  AddWord("sil", "sil");
  ASSERT_TRUE(synthesizer_.Process(&request_));
  EXPECT_THAT(SpecificationNames(), ElementsAre("sil", "k", "a", "t", "sil"));
  EXPECT_TRUE(request_.utterance->Validate());

  params_.SetString("unit_type", "diphone");
  params_.Erase("specification");
  params_.Merge(ParseParams("specification.right.segment.this { \"description\" } ;"));
  request_.utterance = std::make_unique<LinguisticUtterance>();
  AddWord("sil", "sil");
  AddWord("cat", "k a1 t");
  ASSERT_TRUE(synthesizer_.Process(&request_));
  EXPECT_THAT(SpecificationNames(), ElementsAre("sil-k", "k-a", "a-t"));
  EXPECT_EQ(request_.utterance->phonemes().head()->first_daughter(), nullptr);
}

using SynthesizerDeathTest = SynthesizerTest;

TEST_F(SynthesizerDeathTest, AVoiceWithoutAUnitTypeEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  AddWord("cat", "k a1 t");
  EXPECT_DEATH(LoggingToStderr([&] { synthesizer_.Process(&request_); }),
               "Feature 'unit_type' not defined!");
}

TEST_F(SynthesizerTest, GivesUnitsToAWordWhoseFirstSyllableIsEmpty) {
  params_.SetString("unit_type", "phone");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  AddWord("sil", "sil");
  AddWord("cat", ". k a1 t");
  ASSERT_TRUE(synthesizer_.Process(&request_));
  EXPECT_THAT(SpecificationNames(), ElementsAre("sil", "k", "a", "t"));
}

TEST_F(SynthesizerTest, LabelsForHmmMethodsOnly) {
  params_.SetString("unit_type", "phone");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  const struct {
    const char* methods;
    bool labelled;
  } kCases[] = {
      {"synthesis_method \"unit_selection\" ;", false},
      {"synthesis_method \"unit_selection\" ; target_cost_method \"dunmorr\" ;", true},
      {"synthesis_method \"hmm\" ;", true},
      {"prosody_method \"hmm\" ;", true},
  };
  for (const auto& c : kCases) {
    TreeMap params = params_;
    params.Merge(ParseParams(c.methods));
    synthesizer_.set_params(&params);
    request_.utterance = std::make_unique<LinguisticUtterance>();
    AddWord("cat", "k a1 t");
    ASSERT_TRUE(synthesizer_.Process(&request_)) << c.methods;
    EXPECT_EQ(request_.utterance->specifications().head()->GetString("hmm_label"),
              c.labelled ? "^sil-k+a=/D:consonant:/sS:1:" : "")
        << c.methods;
  }
}

TEST_F(SynthesizerTest, PassesWordConstraintsToTheUnitsFromTheSecondWordOn) {
  params_.SetString("unit_type", "phone");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  AddWord("sil", "sil");
  AddWord("cat", "k a1 t");
  for (LinguisticItem* word = request_.utterance->words().head(); word; word = word->next()) {
    word->features().SetString("unit_exclude", "x");
  }
  ASSERT_TRUE(synthesizer_.Process(&request_));
  const LinguisticStream& specs = request_.utterance->specifications();
  EXPECT_FALSE(specs.head()->Has("unit_exclude"));
  EXPECT_EQ(specs.tail()->GetString("unit_exclude"), "x");
}

TEST_F(SynthesizerTest, ReportsTheWordWithoutAPronunciation) {
  params_.SetString("unit_type", "phone");
  ASSERT_TRUE(synthesizer_.CompileLinguisticAttributes());
  AddWord("cat", "k a1 t");
  request_.utterance->words().AppendNew()->features().SetString("name", "dog");
  EXPECT_FALSE(synthesizer_.Process(&request_));
  EXPECT_THAT(log_.Take(), HasSubstr("Failed to fetch pronunciation for \"dog\" from lexicon"));
  EXPECT_EQ(request_.utterance->specifications().Length(), 3);
}

TEST_F(SynthesizerTest, HasSpeechWhenSomeWordIsNotAPause) {
  EXPECT_FALSE(synthesizer_.HasSpeech(request_));
  request_.utterance->words().AppendNew();
  AddWord("sil", "sil");
  EXPECT_FALSE(synthesizer_.HasSpeech(request_));
  AddWord("cat", "k a1 t");
  EXPECT_TRUE(synthesizer_.HasSpeech(request_));
}

TEST(SynthesizerRegistryTest, KeepsTheFirstCreatorOfAName) {
  EXPECT_TRUE(SynthesizerRegistry::Register(
      "test_first", [] { return std::make_unique<PreparingSynthesizer>(); }));
  EXPECT_FALSE(SynthesizerRegistry::Register("test_first", [] { return nullptr; }));
  EXPECT_NE(SynthesizerRegistry::Create("test_first"), nullptr);
  EXPECT_EQ(SynthesizerRegistry::Create("test_none"), nullptr);
}

TEST(WaveformHolderTest, CopiesAWaveformThatItShowsBeforeChangingIt) {
  Waveform shown;
  shown.samples = {1, 2, 3};
  shown.sample_rate = 22050;
  WaveformHolder holder = WaveformHolder::Showing(&shown);
  EXPECT_FALSE(holder.owned());
  holder.Zero();
  EXPECT_TRUE(holder.owned());
  EXPECT_THAT(holder.get()->samples, ElementsAre(0, 0, 0));
  EXPECT_EQ(holder.get()->sample_rate, 22050);
  EXPECT_THAT(shown.samples, ElementsAre(1, 2, 3));
  holder.Resize(4);
  EXPECT_EQ(holder.get()->samples.size(), 4);
  holder.Reset();
  EXPECT_EQ(holder.get(), nullptr);
  EXPECT_EQ(WaveformHolder().get()->sample_rate, 16000);
}

}  // namespace
}  // namespace speech::fenra
