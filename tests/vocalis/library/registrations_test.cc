// What the speech library registers while it loads: every class that a pipeline definition can
// name, and every transducer type that a file header can name. The program holds all of the
// library's modules, as the shipped library does.
#include <gmock/gmock.h>

#include <iterator>
#include <string>

#include "tests/support/messages/messages.h"
#include "vocalis/framework/object.h"
#include "vocalis/framework/resources/resource_builder.h"
#include "vocalis/framework/streams/stream.h"
#include "vocalis/fst/io/registry.h"
#include "vocalis/fst/vector_fst.h"
#include "vocalis/synthesis/hybrid/cost_streams.h"

namespace {

using test_support::IsOk;

enum class Kind { kStream, kOutputStream, kResourceBuilder, kCostFunction };

struct Registration {
  const char* name;
  Kind kind;
};

constexpr Kind kStream = Kind::kStream;
constexpr Kind kBuilder = Kind::kResourceBuilder;
constexpr Kind kCost = Kind::kCostFunction;

const Registration kClasses[] = {
    // The framework's generic streams.
    {"CopyStream", kStream},
    {"DelayStream", kStream},
    {"JoinInputStream", kStream},
    {"DataQueueStream", kStream},
    {"VectorOutputStream", Kind::kOutputStream},
    // The engine core.
    {"NewUtteranceToFenra2ConverterStream", kStream},
    {"Fenra2ToNewUtteranceConverterStream", kStream},
    {"Fenra2UtteranceToEventStream", kStream},
    {"UtteranceToEventStream", kStream},
    {"LstmSynthesizerStream", kStream},
    {"PortableLstmPredictSpeechParamsResourceResourceBuilder", kBuilder},
    {"PortableLstmPredictDurationsResourceResourceBuilder", kBuilder},
    {"AcousticFrameConfigResourceBuilder", kBuilder},
    {"ClassificationModelResourceBuilder", kBuilder},
    {"CompactRankerModelResourceBuilder", kBuilder},
    {"CompositeAudioResourceResourceBuilder", kBuilder},
    {"EngineConfigResourceBuilder", kBuilder},
    {"GrmManagerResourceBuilder", kBuilder},
    {"HmmVoiceResourceResourceBuilder", kBuilder},
    {"HomographDefinitionsResourceResourceBuilder", kBuilder},
    {"LexiconResourceResourceBuilder", kBuilder},
    {"Fenra1HybridSynthesizerResourceResourceBuilder", kBuilder},
    {"Fenra1UnitSelectionVoiceResourceResourceBuilder", kBuilder},
    {"PhonologyResourceBuilder", kBuilder},
    {"PronunciationGeneratorResourceBuilder", kBuilder},
    {"SerializeSpecResourceBuilder", kBuilder},
    {"TreeMapConfigResourceResourceBuilder", kBuilder},
    {"Utf8UtilsResourceResourceBuilder", kBuilder},
    {"VoiceModResourceBuilder", kBuilder},
    {"VoiceParamsResourceBuilder", kBuilder},
    {"AddSpecificationResourceResourceBuilder", kBuilder},
    // The synthesis stages.
    {"AddSpecificationStream", kStream},
    {"OnlyMlfInputStream", kStream},
    {"Fenra1FillSpecificationStream", kStream},
    {"Fenra1HybridSynthesizerStream", kStream},
    {"Fenra1JoinCostD", kCost},
    {"Fenra1JoinCostDI", kCost},
    {"Fenra1ManhattanDTargetCost", kCost},
    {"Fenra1DunmorrTargetCost", kCost},
    {"Fenra1WaveGenStream", kStream},
    {"Utt2ToUtt1ConverterStream", kStream},
    {"VocodingResourceBuilder", kBuilder},
    {"VocodingStream", kStream},
    // Text normalisation.
    {"AnalyzeMorphologyStream", kStream},
    {"MorphologyPackResourceBuilder", kBuilder},
    {"PortableSequenceAnalyzerResourceResourceBuilder", kBuilder},
    {"ClassifyRomanNumeralsResourceBuilder", kBuilder},
    {"ClassifyRomanNumeralsGrmStream", kStream},
    {"MorphosyntacticFeatureMapResourceBuilder", kBuilder},
    {"ResolveHomographsSimpleResourceBuilder", kBuilder},
    {"ResolveHomographsSimpleStream", kStream},
    {"RewriteGrmStream", kStream},
    {"RomanNumeralContextWordsResourceBuilder", kBuilder},
    {"TokenizeAndClassifyGrmResourceBuilder", kBuilder},
    {"TokenizeAndClassifyGrmStream", kStream},
    {"TransliterateGrmResourceBuilder", kBuilder},
    {"TransliterateGrmStream", kStream},
    {"VerbalizeGrmResourceBuilder", kBuilder},
    {"VerbalizeGrmStream", kStream},
    {"ResolveTokenHomographsResourceBuilder", kBuilder},
    {"ResolveTokenHomographsStream", kStream},
    {"ClassifyGrmStream", kStream},
    {"CRFAccentLabelerResourceBuilder", kBuilder},
    {"JapaneseAccentModifierStream", kStream},
    {"NumberSuffixWordModifierResourceBuilder", kBuilder},
    {"JapaneseNumberSuffixWordModifierStream", kStream},
    {"JapaneseTokenizerKiruResourceBuilder", kBuilder},
    {"JapaneseTokenizerKiruStream", kStream},
    {"JapaneseTransliteratorStream", kStream},
    {"LseqClassifierResourceBuilder", kBuilder},
    {"LseqClassifierStream", kStream},
    // Pronunciation.
    {"CompoundPronounceGrmStream", kStream},
    {"ChinesePronounceStream", kStream},
    {"ChineseSandhiStream", kStream},
    {"FinnishPronounceResourceBuilder", kBuilder},
    {"FinnishPronounceStream", kStream},
    {"FinnishSandhiResourceBuilder", kBuilder},
    {"JapanesePronounceResourceBuilder", kBuilder},
    {"JapanesePronounceStream", kStream},
    {"CompoundPronounceGrmResourceBuilder", kBuilder},
    {"PronounceGrmResourceBuilder", kBuilder},
    {"PronounceGrmStream", kStream},
    {"PronounceStream", kStream},
    {"AffixWordSplitterResourceBuilder", kBuilder},
    {"BasicCompoundPronounceStream", kStream},
    {"BasicPronounceStream", kStream},
    {"CantonesePronounceStream", kStream},
    {"FinnishPronounce2Stream", kStream},
    {"FinnishSandhi2ResourceBuilder", kBuilder},
    {"GrmPronounceStream", kStream},
    {"JapanesePhrasePronounceResourceBuilder", kBuilder},
    {"JapanesePronounce2Stream", kStream},
    {"LearnedFstG2pMapperResourceBuilder", kBuilder},
    {"MandarinPronounceStream", kStream},
    {"MaximumMatchingSegmenterResourceBuilder", kBuilder},
    {"MaximumMatchingSegmenterStream", kStream},
    {"WordUnigramSegmenterResourceBuilder", kBuilder},
    {"WordUnigramSegmenterStream", kStream},
    {"SelectVariantsResourceBuilder", kBuilder},
    {"SelectVariantsStream", kStream},
};

bool IsOfKind(const sarno::Object& object, Kind kind) {
  switch (kind) {
    case Kind::kStream:
      return dynamic_cast<const sarno::InputStream*>(&object) != nullptr;
    case Kind::kOutputStream:
      return dynamic_cast<const sarno::OutputStream*>(&object) != nullptr;
    case Kind::kResourceBuilder:
      return dynamic_cast<const sarno::ResourceBuilder*>(&object) != nullptr;
    case Kind::kCostFunction:
      return dynamic_cast<const speech::tts::Fenra1UnitSelectionStage*>(&object) != nullptr;
  }
  return false;
}

TEST(LibraryRegistrations, CreateEveryClassByItsNameAsItsKind) {
  EXPECT_EQ(std::size(kClasses), 100u);
  for (const Registration& registration : kClasses) {
    std::unique_ptr<sarno::Object> object;
    ASSERT_THAT(sarno::InstantiateRegistered(registration.name, &object), IsOk())
        << registration.name;
    EXPECT_TRUE(IsOfKind(*object, registration.kind)) << registration.name;
  }
}

TEST(LibraryRegistrations, KnowNoOtherName) {
  // A builder's name is its resource's class followed by "ResourceBuilder", never less nor more.
  for (const char* name :
       {"HomographDefinitionsResourceBuilder", "LstmSynthesizer", "Fenra1JoinCost",
        "vocodingstream", "VocodingResourceBuilderResourceBuilder"}) {
    std::unique_ptr<sarno::Object> object;
    EXPECT_EQ(sarno::InstantiateRegistered(name, &object).code(), sarno::kStatusUnregisteredClass)
        << name;
  }
}

TEST(LibraryRegistrations, BuildersSayWhetherTheyBorrowFromTheManager) {
  const struct {
    const char* name;
    bool self_contained;
  } builders[] = {
      {"AcousticFrameConfigResourceBuilder", true},
      {"CompositeAudioResourceResourceBuilder", true},
      {"TreeMapConfigResourceResourceBuilder", false},
      {"Fenra1HybridSynthesizerResourceResourceBuilder", false},
  };
  for (const auto& builder : builders) {
    std::unique_ptr<sarno::ResourceBuilder> object;
    ASSERT_THAT(sarno::InstantiateRegistered(builder.name, &object), IsOk()) << builder.name;
    EXPECT_EQ(object->IsSelfContained(), builder.self_contained) << builder.name;
  }
}

// Each registered transducer type, by the arc types it is registered for.
struct TransducerType {
  std::string name;
  bool standard, log, log64;
};

std::vector<TransducerType> RegisteredTransducerTypes() {
  std::vector<TransducerType> types = {
      {"vector", true, true, true},
      {"const", true, true, true},
      {"edit", true, true, true},
      {"arc_lookahead", true, true, false},
      {"ilabel_lookahead", true, true, false},
      {"olabel_lookahead", true, true, false},
  };
  for (const char* width : {"8", "16", "", "64"}) {
    for (const char* compactor :
         {"acceptor", "string", "unweighted_acceptor", "unweighted", "weighted_string"}) {
      types.push_back({std::string("compact") + width + "_" + compactor, true, true, false});
    }
  }
  for (const char* code : {"1124", "1224", "2124", "2224", "4424"}) {
    const std::string grammar = std::string("compact_low_order_label_densifying_") + code;
    for (const char* suffix : {"", "_shrunk_array", "_shrunk_array_ilabel_lookahead",
                               "_shrunk_array_olabel_lookahead"}) {
      types.push_back({grammar + suffix, true, false, false});
    }
  }
  types.push_back({"compact_low_order_1124", true, false, false});
  types.push_back({"compact_low_order_1124_shrunk_array", true, false, false});
  return types;
}

// The type's reader is there, and its converter makes a transducer of that type.
template <class Arc>
void ExpectRegistered(const std::string& type) {
  const auto entry = nlp_fst::FstRegister<Arc>::GetRegister().GetEntry(type);
  ASSERT_NE(entry.reader, nullptr) << type << " over " << Arc::Type();
  ASSERT_NE(entry.converter, nullptr) << type << " over " << Arc::Type();
  const auto converted = entry.converter(nlp_fst::VectorFst<Arc>());
  ASSERT_NE(converted, nullptr) << type << " over " << Arc::Type();
  EXPECT_EQ(converted->Type(), type) << "over " << Arc::Type();
}

TEST(LibraryRegistrations, ReadAndConvertEveryTransducerTypeOverItsArcs) {
  int registrations = 0;
  for (const TransducerType& type : RegisteredTransducerTypes()) {
    if (type.standard) ExpectRegistered<nlp_fst::StdArc>(type.name);
    if (type.log) ExpectRegistered<nlp_fst::LogArc>(type.name);
    if (type.log64) ExpectRegistered<nlp_fst::Log64Arc>(type.name);
    registrations += type.standard + type.log + type.log64;
  }
  EXPECT_EQ(registrations, 77);
}

}  // namespace
