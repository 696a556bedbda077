#include "vocalis/synthesis/hmm/voice/hmm_voice.h"

#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <tuple>

#include <gmock/gmock.h>

#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"
#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/densities/standard_streams.h"
#include "vocalis/synthesis/hmm/voice/voice_sections.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using test_support::FileKind;
using test_support::OpenBytes;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kStates = 5;
constexpr int kPdfs = 4;  // Per state and stream.
constexpr char kWindows[] = "1 1\n3 -0.5 0 0.5\n3 1 -2 1\n";

// A stream's trees: per state one question over the centre phone, between densities 1 and 2.
std::string TreeText(const char* name, int trees) {
  std::string text = "<" + std::string(name) + ">\nQS C-a { \"*-a+*\" }\n";
  for (int s = 0; s < trees; ++s) {
    text += "{*}[" + std::to_string(s + 2) + "]\n  0 C-a \"" + name + "_s_1\" \"" + name + "_s_" +
            std::to_string(kPdfs) + "\"\n";
  }
  return text + "</" + name + ">\n";
}

std::vector<std::vector<Pdf>> Pdfs(std::mt19937& random, int states, int dimension) {
  std::uniform_real_distribution<float> value(0.1f, 2);
  std::vector<std::vector<Pdf>> pdfs(states, std::vector<Pdf>(kPdfs, Pdf(dimension)));
  for (auto& state : pdfs) {
    for (Pdf& pdf : state) {
      for (MeanVariance& pair : pdf) pair = {value(random), value(random)};
    }
  }
  return pdfs;
}

// A flexible voice of type 1, or of type 8 with one GTD F0 distribution: spectrum, mixed
// excitation, F0 and durations. `first_spectrum` replaces the first pair of the spectrum.
std::unique_ptr<HmmVoice> FlexibleVoice(int voice_type = 1,
                                        std::optional<MeanVariance> first_spectrum = {},
                                        bool gv = true) {
  auto voice = std::make_unique<HmmVoice>(DensityStorage::kStandard);
  voice->SetHeader(voice_type, VoiceSignal{16000, 80, 0.42f, 0}, 4294967295u);
  auto trees = std::make_unique<RegularDecisionTreeRegistry>();
  const std::string text = "<TREES>\n" + TreeText("mcp", kStates) + TreeText("me", kStates) +
                           TreeText("lf0", kStates) + TreeText("dur", 1) + "</TREES>\n";
  EXPECT_TRUE(trees->Load(*OpenBytes(text), voice->model_types()));
  voice->SetTrees(std::move(trees));
  for (ModelType type : {kModelSpectrum, kModelExcitation, kModelLogF0}) {
    DynamicWindowSet windows;
    EXPECT_TRUE(windows.Parse(kWindows));
    voice->SetWindows(type, windows);
    if (gv) voice->SetGvModel(type, GvModel{{0.5, 0.25, 0.125}, {1, 2, 3}});
  }
  std::mt19937 random(3);
  PdfPools& pools = voice->mutable_pools();
  pools.set_num_states(kStates);
  auto durations = std::make_unique<StandardPdfPool>(true);
  durations->Assign(1, Pdfs(random, kStates, 1));
  pools.Assign(kModelDuration, std::move(durations));
  auto spectrum = std::make_unique<StandardPdfPool>();
  std::vector<std::vector<Pdf>> spectrum_pdfs = Pdfs(random, kStates, 9);
  if (first_spectrum) spectrum_pdfs[0][0][0] = *first_spectrum;
  spectrum->Assign(9, std::move(spectrum_pdfs));
  pools.Assign(kModelSpectrum, std::move(spectrum));
  auto excitation = std::make_unique<StandardPdfPool>();
  excitation->Assign(6, Pdfs(random, kStates, 6));
  pools.Assign(kModelExcitation, std::move(excitation));
  std::vector<std::vector<MsdPdfPool::F0Pdf>> f0(kStates);
  const std::vector<std::vector<Pdf>> f0_pdfs = Pdfs(random, kStates, 3);
  for (int s = 0; s < kStates; ++s) {
    for (int p = 0; p < kPdfs; ++p)
      f0[s].push_back({f0_pdfs[s][p], p % 2 == 0, p % 2 == 0 ? 1.0f : 0.0f});
  }
  auto f0_stream = std::make_unique<MsdPdfPool>(voice->f0_gtd());
  f0_stream->Assign(3, std::move(f0));
  pools.Assign(kModelLogF0, std::move(f0_stream));
  return voice;
}

std::string Saved(const HmmVoice& voice) {
  return BytesWrittenBy([&](auto& file) { return voice.Save(file); });
}

TEST(HmmVoiceTest, AFlexibleVoiceSavesAndLoads) {
  const auto voice = FlexibleVoice();
  const std::string saved = Saved(*voice);
  EXPECT_EQ(saved.substr(0, 16), "QUINTELO-VESK2\r\n");
  EXPECT_THAT(saved, HasSubstr("\n      <DSP>\n"));  // Padded to 12 bytes.
  EXPECT_THAT(saved, HasSubstr("\n     </DSP>\n"));
  for (FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
    auto file = OpenBytes(saved, kind);
    EngineLogCapture log;
    const auto loaded = HmmVoice::Read(*file);
    ASSERT_NE(loaded, nullptr) << log.Take();
    EXPECT_TRUE(file->eof());
    EXPECT_EQ(loaded->storage(), DensityStorage::kStandard);
    EXPECT_EQ(loaded->checksum(), 4294967295u);
    EXPECT_EQ(loaded->signal().frame_period, 80);
    EXPECT_EQ(loaded->cepstral_order(), 8);
    EXPECT_EQ(loaded->model_types(), voice->model_types());
    EXPECT_TRUE(loaded->Equals(*voice, 1e-6f));
    // The vocoder's tables are built for the rate and the static third of the spectrum.
    ASSERT_NE(loaded->vocoder_prerequisite(), nullptr);
    EXPECT_EQ(loaded->vocoder_prerequisite()->postfilter_columns(), 3);
    EXPECT_EQ(loaded->vocoder_prerequisite()->mel_warper().sample_rate(), 16000);
    int pdf;
    ASSERT_TRUE(EvaluateTree(*loaded->regular_trees()->Find(kModelLogF0), "x-a+y", 4, &pdf));
    EXPECT_EQ(pdf, kPdfs);
  }
}

// The file keeps no duration GV: a voice whose only GV model is the durations' saves without a
// GV block and loads without GV.
TEST(HmmVoiceTest, ADurationGvAloneWritesNoGvBlock) {
  const auto voice = FlexibleVoice(1, {}, false);
  voice->SetGvModel(kModelDuration, GvModel{{0.5}, {1}});
  EngineLogCapture log;
  const std::string saved = Saved(*voice);
  EXPECT_THAT(saved, HasSubstr("</WINDOW-COEFFS>")) << log.Take();
  EXPECT_THAT(saved, Not(HasSubstr("GLOBAL-VARIANCE")));
  const auto loaded = HmmVoice::Read(*OpenBytes(saved));
  ASSERT_NE(loaded, nullptr) << log.Take();
  for (ModelType type : loaded->model_types()) EXPECT_EQ(VoiceStreamGv(*loaded, type), nullptr);
}

TEST(HmmVoiceTest, CompactVoicesSaveAndLoad) {
  const auto flexible = FlexibleVoice();
  for (DensityStorage storage :
       {DensityStorage::kBinary, DensityStorage::kQuantized16, DensityStorage::kQuantized8}) {
    SCOPED_TRACE(int(storage));
    HmmVoice converted(storage);
    ASSERT_TRUE(converted.ConvertFrom(*flexible));
    const std::string saved = Saved(converted);
    EXPECT_EQ(saved.substr(0, 16), "QUINTELO-VESK3\r\n");  // The compact forms' header.
    for (FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
      auto file = OpenBytes(saved, kind);
      EngineLogCapture log;
      const auto loaded = HmmVoice::Read(*file);
      ASSERT_NE(loaded, nullptr) << log.Take();
      EXPECT_EQ(loaded->storage(), storage);
      // The converted voice shares the flexible voice's windows and GV models; a loaded voice
      // owns its own.
      EXPECT_FALSE(loaded->Equals(converted, 1e-6f));
      EXPECT_THAT(log.Take(), HasSubstr("Data owner differs"));
      // Densities in place never equal copies.
      const auto copied = HmmVoice::Read(*OpenBytes(saved, FileKind::kStream));
      ASSERT_NE(copied, nullptr);
      EXPECT_EQ(loaded->Equals(*copied, 1e-6f), kind == FileKind::kStream);
      const CompactDecisionTreeRegistry& trees = *loaded->compact_trees();
      TrieSpecQuery query(&trees.query_data());
      for (const char* label : {"x-a+y", "x-o+y"}) {
        query.Prepare(label);
        int expected;
        ASSERT_TRUE(
            EvaluateTree(*flexible->regular_trees()->Find(kModelSpectrum), label, 2, &expected));
        uint16_t pdf;
        ASSERT_TRUE(trees.Query(*trees.Find(kModelSpectrum), 2, query, &pdf));
        EXPECT_EQ(pdf, expected);
      }
    }
  }
}

// Voices of the embedded synthesizer are only read: none converts, whatever its storage.
TEST(HmmVoiceTest, EmbeddedVoicesNeverConvert) {
  const auto flexible = FlexibleVoice();
  for (DensityStorage storage : {DensityStorage::kStandard, DensityStorage::kBinary,
                                 DensityStorage::kQuantized16, DensityStorage::kQuantized8}) {
    SCOPED_TRACE(int(storage));
    HmmVoice embedded(storage, VoiceFamily::kEmbedded);
    EXPECT_FALSE(embedded.ConvertFrom(*flexible));
    EXPECT_EQ(embedded.voice_type(), 0);
  }
  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(*flexible));
  const auto read = HmmVoice::Read(*OpenBytes(Saved(binary)), VoiceFamily::kEmbedded);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->family(), VoiceFamily::kEmbedded);
  EXPECT_FALSE(read->ConvertFrom(*flexible));
}

// The factory peeks at the compression type and leaves the file where it was, for Load.
TEST(HmmVoiceTest, TheEmbeddedFactoryMakesTheVoiceOfTheCompressionType) {
  const struct {
    int type;
    DensityStorage storage;
  } storages[] = {
      {0, DensityStorage::kStandard},   {1, DensityStorage::kQuantized16},
      {2, DensityStorage::kQuantized8}, {3, DensityStorage::kBinary},
      {7, DensityStorage::kStandard},   {-1, DensityStorage::kStandard},
  };
  for (const auto& c : storages) {
    const auto voice = CreateEmbeddedVoiceByStorage(c.type);
    EXPECT_EQ(voice->storage(), c.storage) << c.type;
    EXPECT_EQ(voice->family(), VoiceFamily::kEmbedded) << c.type;
  }

  for (int type = 0; type <= 3; ++type) {
    const std::string text =
        "<QUARN-HMM-VOICE>\n<COMPRESSION>\n" + std::to_string(type) + "\n</COMPRESSION>\n<DSP>\n";
    const auto file = OpenBytes(text);
    const auto voice = CreateEmbeddedHmmVoice(*file);
    ASSERT_NE(voice, nullptr) << type;
    EXPECT_EQ(static_cast<int>(voice->storage()), type);
    EXPECT_EQ(voice->family(), VoiceFamily::kEmbedded);
    EXPECT_EQ(file->tell(), 0);
  }
  const auto no_section = CreateEmbeddedHmmVoice(*OpenBytes("<QUARN-HMM-VOICE>\n<DSP>\n"));
  ASSERT_NE(no_section, nullptr);
  EXPECT_EQ(no_section->storage(), DensityStorage::kStandard);

  EngineLogCapture log;
  EXPECT_EQ(CreateEmbeddedHmmVoice(*OpenBytes("<QUARN-HMM-VOICF>\n")), nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Invalid opening tag in HMM voice"));
}

// The standard factory reads the same tag and section, and leaves the file where it was: after
// the header line, for Load. A cut or wrong section makes no voice.
TEST(HmmVoiceTest, TheStandardFactoryMakesTheVoiceOfTheCompressionType) {
  for (int type = 0; type <= 3; ++type) {
    const auto file = OpenBytes(std::string(kVoiceHeaderWord) + "3\r\n<QUARN-HMM-VOICE>\n" +
                                "<COMPRESSION>\n" + std::to_string(type) + "\n</COMPRESSION>\n");
    VoiceInfo info;
    ASSERT_EQ(ReadVoiceHeader(&info, *file), 3);
    const int64_t after_header = file->tell();
    const auto voice = ReadHmmVoiceTag(*file);
    ASSERT_NE(voice, nullptr) << type;
    EXPECT_EQ(static_cast<int>(voice->storage()), type);
    EXPECT_EQ(voice->family(), VoiceFamily::kStandard);
    EXPECT_EQ(file->tell(), after_header) << type;
  }
  // Another tag in the section's place leaves the flexible form.
  const auto file = OpenBytes("<QUARN-HMM-VOICE>\n<VOICE-TYPE>\n1\n");
  const auto other_tag = ReadHmmVoiceTag(*file);
  ASSERT_NE(other_tag, nullptr);
  EXPECT_EQ(other_tag->storage(), DensityStorage::kStandard);
  EXPECT_EQ(file->tell(), 0);

  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"", "Invalid opening tag in HMM voice"},
      {"<QUARN-HMM-VOICF>\n<COMPRESSION>\n1\n</COMPRESSION>\n", "Invalid opening tag"},
      {"<QUARN-HMM-VOICE>\n<COMPRESSION>\n4\n</COMPRESSION>\n", "Invalid compression type: 4"},
      {"<QUARN-HMM-VOICE>\n<COMPRESSION>\n-1\n</COMPRESSION>\n", "Invalid compression type: -1"},
      {"<QUARN-HMM-VOICE>\n<COMPRESSION>\n2\n", "Closing tag \"COMPRESSION\" not found"},
      {"<QUARN-HMM-VOICE>\n<COMPRESSION>\n", "Closing tag \"COMPRESSION\" not found"},
  };
  EngineLogCapture log;
  for (const auto& c : refused) {
    EXPECT_EQ(ReadHmmVoiceTag(*OpenBytes(c.text)), nullptr) << c.text;
    EXPECT_THAT(log.Take(), HasSubstr(c.error)) << c.text;
  }
}

// The header's version tells the families apart only for the compact forms: the embedded family
// writes 2 for all of them, and each version reads back in either family.
TEST(HmmVoiceTest, TheHeaderVersionFollowsTheFamily) {
  const auto flexible = FlexibleVoice();
  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(*flexible));
  const std::string standard = Saved(binary);
  ASSERT_EQ(standard.substr(0, 16), "QUINTELO-VESK3\r\n");
  // A voice read from memory points into it, so each file outlives its voice.
  const auto file = OpenBytes(standard);
  const auto embedded = HmmVoice::Read(*file, VoiceFamily::kEmbedded);
  ASSERT_NE(embedded, nullptr);
  const std::string again = Saved(*embedded);
  EXPECT_EQ(again.substr(0, 16), "QUINTELO-VESK2\r\n");
  EXPECT_EQ(again.substr(16), standard.substr(16));
  const auto flexible_file = OpenBytes(Saved(*flexible));
  const auto embedded_flexible = HmmVoice::Read(*flexible_file, VoiceFamily::kEmbedded);
  ASSERT_NE(embedded_flexible, nullptr);
  EXPECT_EQ(Saved(*embedded_flexible).substr(0, 16), "QUINTELO-VESK2\r\n");
  for (VoiceFamily family : {VoiceFamily::kStandard, VoiceFamily::kEmbedded}) {
    SCOPED_TRACE(int(family));
    const auto again_file = OpenBytes(again);
    const auto read = HmmVoice::Read(*again_file, family);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->storage(), DensityStorage::kBinary);
    EXPECT_TRUE(read->Equals(*embedded, 0));
  }
}

// An adapted voice carries a map from label to regression class between the global variances and
// the voice's closing tag; it is read, saved and compared with the rest.
TEST(HmmVoiceTest, TheRegressionClassMapSavesAndLoads) {
  MarisaKeyValueTrie classes;
  for (int i = 0; i < 20; ++i) classes.Add("label" + std::to_string(i), i % 3);
  ASSERT_TRUE(classes.Build(5));
  const std::string map = BytesWrittenBy([&](auto& file) { return classes.Write(file); });
  std::string bytes = Saved(*FlexibleVoice());
  const std::string closing = "</QUARN-HMM-VOICE>\n";
  const size_t end = bytes.rfind(closing);
  ASSERT_NE(end, std::string::npos);
  bytes.insert(end, "<REGRESSION-CLASS-MAP>\n" + map + "</REGRESSION-CLASS-MAP>\n");
  const auto file = OpenBytes(bytes);
  const auto voice = HmmVoice::Read(*file);
  ASSERT_NE(voice, nullptr);
  ASSERT_EQ(voice->regression_class_mapping().Size(), 20);
  uint32_t value = 0;
  EXPECT_TRUE(voice->regression_class_mapping().Find("label4", &value));
  EXPECT_EQ(value, 1u);
  const std::string saved = Saved(*voice);
  ASSERT_NE(saved.find(map), std::string::npos);
  EXPECT_THAT(saved.substr(saved.find(map) + map.size()),
              ::testing::MatchesRegex(" *</REGRESSION-CLASS-MAP>\n *</QUARN-HMM-VOICE>\n"));
  const auto again_file = OpenBytes(saved);
  const auto again = HmmVoice::Read(*again_file);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Equals(*voice, 0));
  EXPECT_EQ(Saved(*again), saved);

  // A file that fills up in the map names it; one that fills up at its closing tag fails as the
  // other tags do.
  const size_t map_start = saved.find(map);
  for (const auto& [limit, named] :
       {std::pair{map_start + 2, true}, std::pair{map_start + map.size() + 2, false}}) {
    SCOPED_TRACE(limit);
    EngineLogCapture log;
    EXPECT_FALSE(test_support::WritesWithin(limit, [&](auto& out) { return voice->Save(out); }));
    EXPECT_EQ(
        log.Take().find("Failed to save adaptation regression class mapping!") != std::string::npos,
        named);
  }
  // A damaged map fails the load with its own message.
  std::string damaged = bytes;
  damaged.replace(damaged.find(map), map.size(), std::string(map.size(), '\xff'));
  EngineLogCapture log;
  EXPECT_EQ(HmmVoice::Read(*OpenBytes(damaged)), nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to load adaptation regression class mapping!"));
}

TEST(HmmVoiceTest, AFailedDensitySaveIsNamedOnlyByTheStandardFamily) {
  const std::string saved = Saved(*FlexibleVoice());
  // The file fills up right after the models' opening tag, in the densities' first number.
  const size_t limit = saved.find("<MODELS>\n") + std::strlen("<MODELS>\n") + 2;
  ASSERT_GT(limit, 10u);
  for (VoiceFamily family : {VoiceFamily::kStandard, VoiceFamily::kEmbedded}) {
    SCOPED_TRACE(int(family));
    const auto file = OpenBytes(saved);
    const auto voice = HmmVoice::Read(*file, family);
    ASSERT_NE(voice, nullptr);
    EngineLogCapture log;
    EXPECT_FALSE(test_support::WritesWithin(limit, [&](auto& out) { return voice->Save(out); }));
    const std::string lines = log.Take();
    if (family == VoiceFamily::kEmbedded) {
      EXPECT_THAT(lines, Not(HasSubstr("Failed to save PDFs")));
    } else {
      EXPECT_THAT(lines, HasSubstr("Failed to save PDFs"));
    }
  }
}

// A flexible voice has no tree step: it takes the configuration and densities, and answers false.
TEST(HmmVoiceTest, ConvertingIntoAFlexibleVoiceCopiesTheDensitiesAndFails) {
  const auto flexible = FlexibleVoice();
  HmmVoice standard(DensityStorage::kStandard);
  EXPECT_FALSE(standard.ConvertFrom(*flexible));
  ASSERT_NE(standard.pools().stream(kModelSpectrum), nullptr);
  EXPECT_EQ(standard.signal().frame_period, flexible->signal().frame_period);
}

TEST(HmmVoiceTest, GetPdfFollowsTheTreesIntoTheDensities) {
  const auto flexible = FlexibleVoice();
  HmmVoice binary(DensityStorage::kBinary);
  ASSERT_TRUE(binary.ConvertFrom(*flexible));
  const StandardPdfPool& spectrum =
      *dynamic_cast<const StandardPdfPool*>(flexible->pools().stream(kModelSpectrum));
  for (const HmmVoice* voice : std::vector<const HmmVoice*>{flexible.get(), &binary}) {
    int index;
    Pdf pdf;
    // The tree of every state asks for the centre "a": the last density if so, else the first.
    ASSERT_TRUE(voice->GetPdf("x-a+y", kModelSpectrum, 3, &index, &pdf));
    EXPECT_EQ(index, kPdfs - 1);
    Pdf expected;
    spectrum.CopyPdf(3, kPdfs - 1, &expected);
    ASSERT_EQ(pdf.size(), 9u);
    EXPECT_EQ(pdf[8].mean, expected[8].mean);
    EXPECT_EQ(pdf[8].variance, expected[8].variance);
    // One duration tree serves every state; the densities are still the state's own.
    ASSERT_TRUE(voice->GetPdf("x-o+y", kModelDuration, 4, &index, &pdf));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(pdf[0].mean, flexible->pools().stream(kModelDuration)->Pair(4, 0, 0).mean);
    EXPECT_FALSE(voice->GetPdf("x-a+y", kModelSupraSegmental, 0, &index, &pdf));
    EXPECT_EQ(index, -1);
  }
}

// The saved flexible voice with one text replaced.
std::string Edited(const std::string& from, const std::string& to) {
  std::string saved = Saved(*FlexibleVoice());
  const size_t at = saved.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return saved.replace(at, from.size(), to);
}

TEST(HmmVoiceTest, RefusesWhatItCannotUse) {
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {Edited("<VOICE-TYPE>\n1\n", "<VOICE-TYPE>\n12\n"), "Unknown voice type: \"12\""},
      {Edited("<VOICE-TYPE>\n1\n", "<VOICE-TYPE>\n01\n"), "Unknown voice type: \"01\""},
      {Edited("<SAMPLE-RATE>\n16000\n", "<SAMPLE-RATE>\n48001\n"), "Invalid sampling rate"},
      {Edited("<FRAME-PERIOD>\n80\n", "<FRAME-PERIOD>\n0\n"), "Invalid frame period: 0"},
      {Edited("<FRAME-PERIOD>\n80\n", "<FRAME-PERIOD>\n2001\n"), "Invalid frame period: 2001"},
      {Edited("<FREQ-WARPING>\n0.420\n", "<FREQ-WARPING>\n1.01\n"), "frequency warping"},
      {Edited("<FREQ-WARPING>\n0.420\n", "<FREQ-WARPING>\n-0.01\n"), "frequency warping"},
      {Edited("<FREQ-WARPING>\n0.420\n", "<FREQ-WARPING>\nnan\n"), "frequency warping"},
      {Edited("<COMPRESSION>\n0\n", "<COMPRESSION>\n04\n"), "Invalid compression type: 4"},
      {Edited("<COMPRESSION>\n0\n", "<COMPRESSION>\n-1\n"), "Invalid compression type: -1"},
      {Edited("\"mcp_s_4\"", "\"mcp_s_5\""), "The mcp trees name densities"},
      {Edited("</QUARN-HMM-VOICE>", "</QUARN-HMM-VOICF>"), "Closing tag \"QUARN-HMM-VOICE\""},
      {Edited("3 -0.500000 0.000000 0.500000", "3 -0.500000 0.000000"),
       "Failed to initialise mixed excitation regression window"},
      {Edited("<SAMPLE-RATE>", "<SAMPLE-RATF>"), "Failed to load header"},
      {Edited("<TREES>", "<TREEZ>"), "Failed to load trees"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    EXPECT_EQ(HmmVoice::Read(*OpenBytes(c.file)), nullptr) << c.error;
    EXPECT_THAT(log.Take(), HasSubstr(c.error));
  }
}

// Anything within the limits above loads, up to each limit itself.
TEST(HmmVoiceTest, LoadsRatesFramesAndWarpingsUpToTheirLimits) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"<SAMPLE-RATE>\n16000\n", "<SAMPLE-RATE>\n48000\n"},
      {"<FRAME-PERIOD>\n80\n", "<FRAME-PERIOD>\n1\n"},
      {"<FRAME-PERIOD>\n80\n", "<FRAME-PERIOD>\n2000\n"},
      {"<FREQ-WARPING>\n0.420\n", "<FREQ-WARPING>\n0.0\n"},
      {"<FREQ-WARPING>\n0.420\n", "<FREQ-WARPING>\n1.0\n"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    EXPECT_NE(HmmVoice::Read(*OpenBytes(Edited(c.from, c.to))), nullptr) << c.to << log.Take();
  }
}

TEST(HmmVoiceTest, ACopySharesTheDataThatItDoesNotOwn) {
  auto voice = FlexibleVoice();
  HmmVoice copy(DensityStorage::kBinary);
  ASSERT_TRUE(copy.CopyFrom(*voice));
  EXPECT_TRUE(voice->owns_data());
  EXPECT_FALSE(copy.owns_data());
  EXPECT_EQ(copy.storage(), DensityStorage::kBinary);
  EXPECT_EQ(copy.voice_type(), 1);
  EXPECT_EQ(copy.signal().frequency_warping, 0.42f);
  EXPECT_EQ(copy.checksum(), 4294967295u);
  EXPECT_EQ(copy.model_types(), voice->model_types());
  for (ModelType type : {kModelSpectrum, kModelExcitation, kModelLogF0}) {
    EXPECT_EQ(VoiceStreamWindows(copy, type), VoiceStreamWindows(*voice, type));
    EXPECT_EQ(VoiceStreamGv(copy, type), VoiceStreamGv(*voice, type));
  }

  HmmVoice flexible_copy(DensityStorage::kStandard);
  ASSERT_TRUE(flexible_copy.CopyFrom(*voice));
  EngineLogCapture log;
  EXPECT_FALSE(voice->Equals(flexible_copy, 1e-6f));
  EXPECT_THAT(log.Take(), HasSubstr("Data owner differs"));
  EXPECT_FALSE(flexible_copy.Equals(*voice, 1e-6f));
  EXPECT_THAT(log.Take(), HasSubstr("Data owner differs"));

  // What the copy shares stays while the copy does.
  voice.reset();
  ASSERT_NE(VoiceStreamWindows(copy, kModelSpectrum), nullptr);
  EXPECT_EQ(VoiceStreamWindows(copy, kModelSpectrum)->size(), 3);
}

TEST(HmmVoiceTest, LoadingNamesTheFirstLineWhenItIsNoVoiceTag) {
  EngineLogCapture log;
  HmmVoice voice(DensityStorage::kStandard);
  EXPECT_FALSE(voice.Load(*OpenBytes("<QUARN-HMM-VOICF>\n")));
  EXPECT_THAT(log.Take(), HasSubstr("Not a Quarn HMM voice file. Expecting QUARN-HMM-VOICE found "
                                    "<QUARN-HMM-VOICF>"));

  // An embedded voice says only that, and leaves a failed header to its own line.
  HmmVoice embedded(DensityStorage::kStandard, VoiceFamily::kEmbedded);
  EXPECT_FALSE(embedded.Load(*OpenBytes("<QUARN-HMM-VOICF>\n")));
  std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Not a Quarn HMM voice file\n"));
  EXPECT_THAT(text, Not(HasSubstr("Expecting")));
  HmmVoice no_dsp(DensityStorage::kStandard, VoiceFamily::kEmbedded);
  EXPECT_FALSE(no_dsp.Load(*OpenBytes("<QUARN-HMM-VOICE>\n<DSB>\n")));
  text = log.Take();
  EXPECT_THAT(text, HasSubstr("Opening tag \"DSP\" not found"));
  EXPECT_THAT(text, Not(HasSubstr("Failed to load header")));
}

TEST(HmmVoiceTest, RefusesAGammaStageThatTheFilterCannotRun) {
  EngineLogCapture log;
  for (const char* stage : {"-1", "-2", "-3", "17"}) {
    const std::string file =
        Edited("<MGC-GAMMA-STAGE>\n0\n", "<MGC-GAMMA-STAGE>\n" + std::string(stage) + "\n");
    EXPECT_EQ(HmmVoice::Read(*OpenBytes(file)), nullptr) << stage;
    EXPECT_THAT(log.Take(), HasSubstr("Invalid gamma stage: " + std::string(stage)));
  }
  const std::string sixteen = Edited("<MGC-GAMMA-STAGE>\n0\n", "<MGC-GAMMA-STAGE>\n16\n");
  EXPECT_NE(HmmVoice::Read(*OpenBytes(sixteen)), nullptr) << log.Take();
}

// The full synthesizer reads one log-F0 window per F0 value, so fewer windows than values would
// take it past the window set.
TEST(HmmVoiceTest, RefusesALogF0StreamWithMoreValuesThanWindows) {
  DynamicWindowSet two;
  ASSERT_TRUE(two.Parse("1 1\n3 -0.5 0 0.5\n"));
  EngineLogCapture log;
  for (int voice_type : {1, 8}) {
    auto voice = FlexibleVoice(voice_type);
    ASSERT_NE(HmmVoice::Read(*OpenBytes(Saved(*voice))), nullptr) << voice_type << log.Take();
    voice->SetWindows(kModelLogF0, two);
    EXPECT_EQ(HmmVoice::Read(*OpenBytes(Saved(*voice))), nullptr) << voice_type;
    EXPECT_THAT(log.Take(), HasSubstr("The lf0 stream of 3 values does not fit its 2 dynamic"));
  }
  auto spectrum = FlexibleVoice();
  spectrum->SetWindows(kModelSpectrum, two);  // 9 values in 2 windows.
  EXPECT_EQ(HmmVoice::Read(*OpenBytes(Saved(*spectrum))), nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("The mcp stream of 9 values does not fit its 2 dynamic"));
}

TEST(HmmVoiceTest, RefusesValuesThatAreNotFinite) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  EngineLogCapture log;
  for (MeanVariance pair : {MeanVariance{kNan, 1}, MeanVariance{0, kNan},
                            MeanVariance{kInfinity, 1}, MeanVariance{0, -1}}) {
    const auto flexible = FlexibleVoice(1, pair);
    HmmVoice binary(DensityStorage::kBinary);
    ASSERT_TRUE(binary.ConvertFrom(*flexible));
    for (const HmmVoice* voice : {flexible.get(), &binary}) {
      EXPECT_EQ(HmmVoice::Read(*OpenBytes(Saved(*voice))), nullptr)
          << pair.mean << " " << pair.variance << " " << int(voice->storage());
    }
  }
  // Windows are text, so their values are refused as they are read.
  EXPECT_EQ(HmmVoice::Read(
                *OpenBytes(Edited("3 1.000000 -2.000000 1.000000", "3 1.000000 nan 1.000000"))),
            nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to initialise mixed excitation regression window"));
  auto gv = FlexibleVoice();
  gv->SetGvModel(kModelLogF0, GvModel{{0.5, kNan, 0.125}, {1, 2, 3}});
  EXPECT_EQ(HmmVoice::Read(*OpenBytes(Saved(*gv))), nullptr);
  EXPECT_THAT(log.Take(), HasSubstr("Failed to load GV model"));
}

// The density block of the saved flexible voice with the int32 at `offset` after its start set to
// `value`.
std::string WithModelNumber(size_t offset, int32_t value) {
  std::string saved = Saved(*FlexibleVoice());
  const size_t models = saved.find("<MODELS>\n");
  EXPECT_NE(models, std::string::npos);
  std::memcpy(&saved[models + std::strlen("<MODELS>\n") + offset], &value, sizeof value);
  return saved;
}

// Counts that the file seems to hold room for, yet that ask for far more than it has.
TEST(HmmVoiceTest, RefusesCountsThatTheDensitiesCannotHold) {
  // The durations come first: their count, then a mean and a variance per state and PDF.
  constexpr size_t kSpectrumStart = 4 + 4 + kStates * kPdfs * 8;
  std::string no_states = WithModelNumber(0, 0);
  std::memcpy(&no_states[no_states.find("<MODELS>\n") + 13], "\xff\xff\xff\x7f", 4);
  // A dimension of 2^30 with no PDFs once allocated a PDF of 8 GB for every state.
  std::string huge_dimension = WithModelNumber(kSpectrumStart, 1 << 30);
  for (int s = 0; s < kStates; ++s) {
    std::memset(&huge_dimension[huge_dimension.find("<MODELS>\n") + 9 + kSpectrumStart + 4 + 4 * s],
                0, 4);
  }
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {no_states, "Failed to load models"},
      {WithModelNumber(0, -1), "Failed to load models"},
      {huge_dimension, "Failed to read dimension"},
      {WithModelNumber(kSpectrumStart, 0), "Failed to read dimension"},
  };
  EngineLogCapture log;
  for (const auto& c : cases) {
    EXPECT_EQ(HmmVoice::Read(*OpenBytes(c.file)), nullptr) << c.error;
    EXPECT_THAT(log.Take(), HasSubstr(c.error));
  }
}

TEST(HmmVoiceTest, RefusesASpectrumThatIsNotThreeSubStreams) {
  auto voice = FlexibleVoice();
  std::mt19937 random(5);
  auto spectrum = std::make_unique<StandardPdfPool>();
  spectrum->Assign(8, Pdfs(random, kStates, 8));
  voice->mutable_pools().Assign(kModelSpectrum, std::move(spectrum));
  DynamicWindowSet two;  // Which the 8 values fit.
  ASSERT_TRUE(two.Parse("1 1\n3 -0.5 0 0.5\n"));
  voice->SetWindows(kModelSpectrum, two);
  EngineLogCapture engine_log;
  NativeLogCapture log;
  EXPECT_EQ(HmmVoice::Read(*OpenBytes(Saved(*voice))), nullptr);
  const std::string text = log.Take();
  EXPECT_THAT(text,
              HasSubstr("Error: !(spectrum_size * kNumberSubStreams == GetCepstralOrder() + 1)"));
  EXPECT_THAT(text, HasSubstr("Error: !(InitializePrerequisiteData())"));
}

TEST(HmmVoiceTest, AVoiceWithoutGammaStageLoadsButSaysSo) {
  const std::string file = Edited("<MGC-GAMMA-STAGE>\n0\n</MGC-GAMMA-STAGE>", "");
  EngineLogCapture log;
  const auto loaded = HmmVoice::Read(*OpenBytes(file));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->signal().gamma_stage, 0);
  EXPECT_THAT(log.Take(), HasSubstr("Opening tag \"MGC-GAMMA-STAGE\" not found"));
}

// Both optional sections of the block: the unterminated section is passed over, and the block's
// end then reports that the file breaks off.
TEST(HmmVoiceTest, AnUnterminatedOptionalSectionIsPassedOverAndTheBlockEndReported) {
  const struct {
    std::string file;
    const char* section;
  } cases[] = {
      {Edited("<MGC-GAMMA-STAGE>\n0\n</MGC-GAMMA-STAGE>", "<MGC-GAMMA-STAGE>\n0"),
       "MGC-GAMMA-STAGE"},
      {Edited("</MGC-GAMMA-STAGE>", "</MGC-GAMMA-STAGE>\n<F0-BOX-COX-LAMBDA>\n0.5"),
       "F0-BOX-COX-LAMBDA"},
  };
  for (const auto& c : cases) {
    EngineLogCapture log;
    EXPECT_EQ(HmmVoice::Read(*OpenBytes(c.file)), nullptr) << c.section;
    const std::string text = log.Take();
    EXPECT_THAT(text, HasSubstr("Closing tag \"" + std::string(c.section) + "\" not found"));
    EXPECT_THAT(text, HasSubstr("Closing tag \"DSP\" not found")) << c.section;
  }
}

// A whole F0 lambda section is read and dropped.
TEST(HmmVoiceTest, AnF0LambdaIsReadAndDropped) {
  const std::string file =
      Edited("</MGC-GAMMA-STAGE>\n",
             "</MGC-GAMMA-STAGE>\n<F0-BOX-COX-LAMBDA>\n0.5\n</F0-BOX-COX-LAMBDA>\n");
  EngineLogCapture log;
  const auto loaded = HmmVoice::Read(*OpenBytes(file));
  ASSERT_NE(loaded, nullptr) << log.Take();
  EXPECT_TRUE(loaded->Equals(*FlexibleVoice(), 1e-6f));
  EXPECT_EQ(Saved(*loaded).find("F0-BOX-COX-LAMBDA"), std::string::npos);
}

// The checksum reads as an unsigned 32-bit decimal on every host.
TEST(HmmVoiceTest, ReadsTheChecksumAsAnUnsigned32BitNumber) {
  const struct {
    const char* text;
    uint32_t checksum;
  } cases[] = {
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},
      {"99999999999999999999", 4294967295u},
      {"-1", 4294967295u},
      {"-5", 4294967291u},
      {"12abc", 12},
      {"abc", 0},
  };
  for (const auto& c : cases) {
    const std::string file =
        Edited("<CHECKSUM>\n4294967295\n", std::string("<CHECKSUM>\n") + c.text + "\n");
    const auto loaded = HmmVoice::Read(*OpenBytes(file));
    ASSERT_NE(loaded, nullptr) << c.text;
    EXPECT_EQ(loaded->checksum(), c.checksum) << c.text;
  }
}

TEST(HmmVoiceTest, ComparisonNamesTheWindowsOrGvModelsThatDiffer) {
  const auto voice = FlexibleVoice();
  EngineLogCapture log;
  auto windows = FlexibleVoice();
  DynamicWindowSet other;
  ASSERT_TRUE(other.Parse("1 1\n3 -0.5 0 0.5\n3 1 -2 2\n"));
  windows->SetWindows(kModelExcitation, other);
  EXPECT_FALSE(voice->Equals(*windows, 1e-6f));
  std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Dynamic window differs (second)"));
  EXPECT_THAT(text, HasSubstr("Configurations are not equivalent"));

  auto gv = FlexibleVoice();
  gv->SetGvModel(kModelLogF0, GvModel{{0.5, 0.25}, {1, 2}});
  EXPECT_FALSE(voice->Equals(*gv, 1e-6f));
  text = log.Take();
  EXPECT_THAT(text, HasSubstr("Different sizes (3, 2)"));
  EXPECT_THAT(text, Not(HasSubstr("GV models differ (second)")));  // The size says it all.

  auto means = FlexibleVoice();
  GvModel shifted = *VoiceStreamGv(*voice, kModelLogF0);
  shifted.means[0] += 1;
  means->SetGvModel(kModelLogF0, shifted);
  EXPECT_FALSE(voice->Equals(*means, 1e-6f));
  EXPECT_THAT(log.Take(), HasSubstr("GV models differ (second)"));
}

// The flexible voice as saved in the given storage.
std::string SavedIn(DensityStorage storage) {
  const auto flexible = FlexibleVoice();
  if (storage == DensityStorage::kStandard) return Saved(*flexible);
  HmmVoice converted(storage);
  EXPECT_TRUE(converted.ConvertFrom(*flexible));
  return Saved(converted);
}

void TryRead(const std::string& bytes) {
  auto file = OpenBytes(bytes);
  HmmVoice::Read(*file);
}

const auto kStoredForms = testing::Values(DensityStorage::kStandard, DensityStorage::kBinary);

class TruncatedVoiceTest : public testing::TestWithParam<DensityStorage> {};

TEST_P(TruncatedVoiceTest, FailsCleanly) {
  const std::string saved = SavedIn(GetParam());
  EngineLogCapture log;
  test_support::ForEachTruncation(saved, TryRead);
}

INSTANTIATE_TEST_SUITE_P(HmmVoiceTest, TruncatedVoiceTest, kStoredForms);

// The bit flips take long: their parts are tests of their own, which the program's shards spread
// over several cores.
constexpr size_t kBitFlipParts = 4;

class FlippedVoiceTest : public testing::TestWithParam<std::tuple<DensityStorage, size_t>> {};

TEST_P(FlippedVoiceTest, FailsCleanly) {
  const auto [storage, part] = GetParam();
  const std::string saved = SavedIn(storage);
  EngineLogCapture log;
  test_support::ForEachBitFlip(saved, TryRead, 2048, {part, kBitFlipParts});
}

INSTANTIATE_TEST_SUITE_P(HmmVoiceTest, FlippedVoiceTest,
                         testing::Combine(kStoredForms, testing::Range<size_t>(0, kBitFlipParts)));

// ln |H| at `hz` of a mel-cepstrum.
double LogMagnitudeAt(const Pdf& pdf, double hz, float alpha) {
  const double w = 2 * M_PI * hz / 16000;
  const double warped =
      std::atan2((1 - alpha * alpha) * std::sin(w), (1 + alpha * alpha) * std::cos(w) - 2 * alpha);
  double sum = 0;
  for (int k = 0; k <= samples::kHmmVoiceCepstralOrder; ++k)
    sum += pdf[k].mean * std::cos(k * warped);
  return sum;
}

TEST(HmmVoiceTest, TheSampleVoiceSoundsLikeItsPhones) {
  auto file = OpenBytes(samples::HmmVoiceFile());
  EngineLogCapture log;
  const auto voice = HmmVoice::Read(*file);
  ASSERT_NE(voice, nullptr) << log.Take();
  EXPECT_EQ(voice->signal().sample_rate, 16000);
  EXPECT_EQ(voice->signal().frame_period, 80);
  EXPECT_EQ(voice->cepstral_order(), 3 * (samples::kHmmVoiceCepstralOrder + 1) - 1);
  const RegularDecisionTreeRegistry& trees = *voice->regular_trees();
  const DensityStream& spectrum = *voice->pools().stream(kModelSpectrum);
  const DensityStream& f0 = *voice->pools().stream(kModelLogF0);
  auto density = [&](ModelType type, const char* label, int state) {
    int pdf = 0;
    EXPECT_TRUE(EvaluateTree(*trees.Find(type), label, state, &pdf)) << label;
    return pdf - 1;
  };
  Pdf iy, aa;
  spectrum.CopyPdf(2, density(kModelSpectrum, "k^s-iy+t=", 2), &iy);
  spectrum.CopyPdf(2, density(kModelSpectrum, "k^s-aa+t=", 2), &aa);
  const float alpha = voice->signal().frequency_warping;
  // "iy" has its second formant high, "aa" low.
  EXPECT_GT(LogMagnitudeAt(iy, 2290, alpha), LogMagnitudeAt(iy, 1500, alpha) + 1);
  EXPECT_GT(LogMagnitudeAt(aa, 1090, alpha), LogMagnitudeAt(aa, 1700, alpha) + 1);
  EXPECT_TRUE(f0.Voiced(2, density(kModelLogF0, "k^s-iy+t=", 2)));
  EXPECT_FALSE(f0.Voiced(2, density(kModelLogF0, "k^t-s+iy=", 2)));
  EXPECT_FALSE(f0.Voiced(2, density(kModelLogF0, "x^sil-sil+sil=", 2)));
  const DensityStream& durations = *voice->pools().stream(kModelDuration);
  EXPECT_GT(durations.Pair(2, density(kModelDuration, "k^s-iy+t=", 0), 0).mean,
            durations.Pair(2, density(kModelDuration, "k^t-s+iy=", 0), 0).mean);
}

TEST(VoiceSectionsTest, NumbersAreTheSectionsLeadingText) {
  const struct {
    const char* text;
    int integer;
    float real;
  } cases[] = {
      {"22050", 22050, 22050.0f},
      {"80 samples", 80, 80.0f},
      {"0.42", 0, 0.42f},
      {"none", 0, 0.0f},
  };
  for (const auto& c : cases) {
    // The section is followed by more of the file, as every section of a voice is.
    const std::string section = std::string("<N>\n") + c.text + "\n</N>\n</DSP>\n";
    int integer = -1;
    float real = -1;
    EXPECT_TRUE(ReadSectionInt(*OpenBytes(section), "N", &integer)) << c.text;
    EXPECT_TRUE(ReadSectionFloat(*OpenBytes(section), "N", &real)) << c.text;
    EXPECT_EQ(integer, c.integer) << c.text;
    EXPECT_EQ(real, c.real) << c.text;
  }

  // A section that is not there leaves the value as it was.
  EngineLogCapture log;
  int integer = 7;
  float real = 7;
  EXPECT_FALSE(ReadSectionInt(*OpenBytes("<M>\n1\n</M>\n</DSP>\n"), "N", &integer));
  EXPECT_FALSE(ReadSectionFloat(*OpenBytes("<N>\n1\n"), "N", &real));
  EXPECT_EQ(integer, 7);
  EXPECT_EQ(real, 7.0f);
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Opening tag \"N\" not found"));
  EXPECT_THAT(text, HasSubstr("Closing tag \"N\" not found"));
}

}  // namespace
}  // namespace speech::fenra::hmm
