#include <cmath>
#include <random>

#include <gmock/gmock.h>

#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/densities/packed_stream.h"
#include "vocalis/synthesis/hmm/densities/pdf_pools.h"
#include "vocalis/synthesis/hmm/densities/scalar_quantizer.h"
#include "vocalis/synthesis/hmm/densities/standard_streams.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using test_support::FileKind;
using test_support::OpenBytes;
using test_support::WritesWithin;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kStates = 3;

std::vector<std::vector<Pdf>> RandomPdfs(std::mt19937& random, int states, int dimension,
                                         int max_pdfs) {
  std::uniform_real_distribution<float> value(-3, 3);
  std::uniform_int_distribution<int> count(1, max_pdfs);
  std::vector<std::vector<Pdf>> pdfs(states);
  for (auto& state : pdfs) {
    state.resize(count(random));
    for (Pdf& pdf : state) {
      for (int d = 0; d < dimension; ++d) pdf.push_back({value(random), std::fabs(value(random))});
    }
  }
  return pdfs;
}

PdfPools StandardPools(unsigned seed, bool has_excitation, bool gtd) {
  std::mt19937 random(seed);
  PdfPools pools(DensityStorage::kStandard);
  pools.set_num_states(kStates);
  pools.set_f0_gtd(gtd);
  auto durations = std::make_unique<StandardPdfPool>(true);
  std::vector<std::vector<Pdf>> duration_pdfs = RandomPdfs(random, 1, 1, 4);
  durations->Assign(1, std::vector<std::vector<Pdf>>(kStates, duration_pdfs[0]));
  pools.Assign(kModelDuration, std::move(durations));
  auto spectrum = std::make_unique<StandardPdfPool>();
  spectrum->Assign(5, RandomPdfs(random, kStates, 5, 6));
  pools.Assign(kModelSpectrum, std::move(spectrum));
  if (has_excitation) {
    auto excitation = std::make_unique<StandardPdfPool>();
    excitation->Assign(2, RandomPdfs(random, kStates, 2, 3));
    pools.Assign(kModelExcitation, std::move(excitation));
  }
  const int f0_dimension = gtd ? 3 : 1;
  std::vector<std::vector<MsdPdfPool::F0Pdf>> f0(kStates);
  const std::vector<std::vector<Pdf>> f0_pdfs = RandomPdfs(random, kStates, f0_dimension, 5);
  for (int s = 0; s < kStates; ++s) {
    for (const Pdf& pairs : f0_pdfs[s]) {
      const bool voiced = random() % 2 == 0;
      f0[s].push_back({pairs, voiced, voiced ? 1.0f : 0.0f});
    }
  }
  auto f0_stream = std::make_unique<MsdPdfPool>(gtd);
  f0_stream->Assign(f0_dimension, std::move(f0));
  pools.Assign(kModelLogF0, std::move(f0_stream));
  return pools;
}

// Saved with the flags of the streams the pools hold.
std::string Saved(const PdfPools& pools) {
  return BytesWrittenBy([&](auto& file) {
    return pools.Save(file, pools.stream(kModelExcitation) != nullptr,
                      pools.stream(kModelSupraSegmental) != nullptr);
  });
}

// Every density of the two pools, within `tolerance`, and the voicing.
void ExpectSameDensities(const PdfPools& expected, const PdfPools& actual, float tolerance) {
  ASSERT_EQ(actual.num_states(), expected.num_states());
  ASSERT_EQ(actual.num_f0_streams(), expected.num_f0_streams());
  for (ModelType type : {kModelDuration, kModelSpectrum, kModelExcitation, kModelLogF0}) {
    const DensityStream* a = actual.stream(type);
    const DensityStream* e = expected.stream(type);
    ASSERT_EQ(a == nullptr, e == nullptr) << type;
    if (e == nullptr) continue;
    ASSERT_EQ(a->num_states(), e->num_states());
    ASSERT_EQ(a->dimension(), e->dimension());
    for (int s = 0; s < e->num_states(); ++s) {
      ASSERT_EQ(a->num_pdfs(s), e->num_pdfs(s));
      for (int p = 0; p < e->num_pdfs(s); ++p) {
        if (type == kModelLogF0) {
          EXPECT_EQ(a->Voiced(s, p), e->Voiced(s, p));
          EXPECT_EQ(a->VoicedWeight(s, p), e->VoicedWeight(s, p));
        }
        for (int d = 0; d < e->dimension(); ++d) {
          EXPECT_NEAR(a->Pair(s, p, d).mean, e->Pair(s, p, d).mean, tolerance);
          EXPECT_NEAR(a->Pair(s, p, d).variance, e->Pair(s, p, d).variance, tolerance);
        }
      }
    }
  }
}

TEST(PdfPoolsTest, EveryStorageSavesAndLoads) {
  for (DensityStorage storage : {DensityStorage::kStandard, DensityStorage::kBinary,
                                 DensityStorage::kQuantized16, DensityStorage::kQuantized8}) {
    for (bool gtd : {false, true}) {
      for (bool has_excitation : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << int(storage) << " gtd " << gtd << " me " << has_excitation);
        const PdfPools standard = StandardPools(7, has_excitation, gtd);
        PdfPools converted(storage);
        ASSERT_TRUE(converted.ConvertFrom(standard));
        // Too few densities to train codebooks on: only the lossless forms keep them.
        if (storage == DensityStorage::kStandard || storage == DensityStorage::kBinary) {
          ExpectSameDensities(standard, converted, 0);
        }

        const std::string saved = Saved(converted);
        for (FileKind kind : {FileKind::kMemory, FileKind::kStream}) {
          auto file = OpenBytes(saved + "tail", kind);
          PdfPools loaded(storage);
          ASSERT_TRUE(loaded.Load(*file, has_excitation, false, gtd));
          EXPECT_EQ(file->remaining(), 4);
          ExpectSameDensities(converted, loaded, 0);
          EXPECT_EQ(loaded.num_f0_streams(), 1);  // GTD, or one dimension.
          // A copy equals what it came from, but pools in place never equal copies.
          const bool owner_matters = storage != DensityStorage::kStandard;
          EngineLogCapture log;
          EXPECT_EQ(loaded.Equals(converted, 1e-6f), !(owner_matters && kind == FileKind::kMemory));
        }
      }
    }
  }
}

TEST(PdfPoolsTest, AStandardPoolConvertedFromItselfStaysAsItWas) {
  for (bool has_excitation : {false, true}) {
    PdfPools pools = StandardPools(3, has_excitation, false);
    const std::string before = Saved(pools);
    ASSERT_TRUE(pools.ConvertFrom(pools));
    EXPECT_EQ(Saved(pools), before);
  }
}

std::string Int32s(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t value : values) bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  return bytes;
}

// A voice may have any number of states from 0 on; a negative count fails, and the voice that
// reads it reports the failure.
TEST(PdfPoolsTest, TakesAnyNumberOfStatesFromZero) {
  // States 0; durations of 3 PDFs a state; a spectrum of dimension 5; F0 of dimension 1. With no
  // state there are no per-state counts and no values.
  const std::string empty = Int32s({0, 3, 5, 1});
  PdfPools standard(DensityStorage::kStandard);
  auto file = OpenBytes(empty);
  ASSERT_TRUE(standard.Load(*file, false, false, false));
  EXPECT_EQ(file->remaining(), 0);
  EXPECT_EQ(standard.num_states(), 0);
  EXPECT_EQ(standard.stream(kModelSpectrum)->dimension(), 5);
  EXPECT_EQ(standard.num_f0_streams(), 1);
  EXPECT_TRUE(standard.Equals(standard, 0));
  for (DensityStorage storage :
       {DensityStorage::kBinary, DensityStorage::kQuantized16, DensityStorage::kQuantized8}) {
    SCOPED_TRACE(int(storage));
    PdfPools converted(storage);
    ASSERT_TRUE(converted.ConvertFrom(standard));
    PdfPools loaded(storage);
    ASSERT_TRUE(loaded.Load(*OpenBytes(Saved(converted)), false, false, false));
    EXPECT_EQ(loaded.num_states(), 0);
    EXPECT_EQ(loaded.stream(kModelSpectrum)->dimension(), 5);
  }

  EngineLogCapture log;
  PdfPools negative(DensityStorage::kStandard);
  EXPECT_FALSE(negative.Load(*OpenBytes(Int32s({-1, 3, 5, 1})), false, false, false));
  EXPECT_EQ(log.Take(), "");
  EXPECT_FALSE(negative.Load(*OpenBytes(Int32s({1 << 30, 3, 5, 1})), false, false, false));
  EXPECT_THAT(log.Take(), HasSubstr("states do not fit in the file"));
}

TEST(PdfPoolsTest, ReadsTheSupraSegmentalStreamForOneState) {
  PdfPools pools = StandardPools(3, true, false);
  auto supra = std::make_unique<StandardPdfPool>();
  std::mt19937 random(1);
  supra->Assign(2, RandomPdfs(random, 1, 2, 4));
  pools.Assign(kModelSupraSegmental, std::move(supra));
  PdfPools loaded(DensityStorage::kStandard);
  ASSERT_TRUE(loaded.Load(*OpenBytes(Saved(pools)), true, true, false));
  ASSERT_NE(loaded.stream(kModelSupraSegmental), nullptr);
  EXPECT_EQ(loaded.stream(kModelSupraSegmental)->num_states(), 1);
  EngineLogCapture log;
  EXPECT_TRUE(loaded.Equals(pools, 0));
}

TEST(PdfPoolsTest, SavesTheOptionalStreamsThatItsFlagsName) {
  PdfPools full = StandardPools(3, true, false);
  auto supra = std::make_unique<StandardPdfPool>();
  std::mt19937 random(1);
  supra->Assign(2, RandomPdfs(random, 1, 2, 4));
  full.Assign(kModelSupraSegmental, std::move(supra));
  const auto save = [&full](bool excitation, bool supra_segmental) {
    return BytesWrittenBy([&](auto& file) { return full.Save(file, excitation, supra_segmental); });
  };
  // Saved without a flag, the file loads as a voice without that stream.
  for (const bool excitation : {false, true}) {
    for (const bool supra_segmental : {false, true}) {
      SCOPED_TRACE(testing::Message() << excitation << supra_segmental);
      PdfPools loaded(DensityStorage::kStandard);
      ASSERT_TRUE(loaded.Load(*OpenBytes(save(excitation, supra_segmental)), excitation,
                              supra_segmental, false));
      EXPECT_EQ(loaded.stream(kModelExcitation) != nullptr, excitation);
      EXPECT_EQ(loaded.stream(kModelSupraSegmental) != nullptr, supra_segmental);
    }
  }
  // A flag naming a stream the pools lack fails the save.
  const PdfPools bare = StandardPools(3, false, false);
  constexpr size_t kRoom = 1 << 20;
  EXPECT_FALSE(WritesWithin(kRoom, [&](auto& file) { return bare.Save(file, true, false); }));
  EXPECT_FALSE(WritesWithin(kRoom, [&](auto& file) { return bare.Save(file, false, true); }));
}

// An F0 block of one state and one PDF with the given weights.
std::string MsdBlock(float voiced, float unvoiced) {
  return BytesWrittenBy([&](auto& file) {
    const int32_t header[] = {1, 1};
    const float values[] = {4.5f, 0.25f, voiced, unvoiced};
    return file.write(header, 4, 2) == 2 && file.write(values, 4, 4) == 4;
  });
}

TEST(F0StreamTest, ChecksTheVoicingWeights) {
  MsdPdfPool stream(false);
  EXPECT_FALSE(stream.Load(*OpenBytes(MsdBlock(0.6f, 0.5f)), 1));
  EXPECT_FALSE(stream.Load(*OpenBytes(MsdBlock(-0.1f, 1.1f)), 1));
  ASSERT_TRUE(stream.Load(*OpenBytes(MsdBlock(0.5f, 0.5f)), 1));
  EXPECT_FALSE(stream.Voiced(0, 0));
  EXPECT_EQ(stream.VoicedWeight(0, 0), 0.5f);
  ASSERT_TRUE(stream.Load(*OpenBytes(MsdBlock(0.7f, 0.3f)), 1));
  EXPECT_TRUE(stream.Voiced(0, 0));

  ASSERT_TRUE(stream.Load(*OpenBytes(MsdBlock(NAN, NAN)), 1));
  EXPECT_FALSE(stream.Voiced(0, 0));
  EXPECT_TRUE(std::isnan(stream.VoicedWeight(0, 0)));
  EXPECT_FALSE(stream.Load(*OpenBytes(MsdBlock(INFINITY, 0)), 1));

  EngineLogCapture log;
  MsdPdfPool gtd(true);
  EXPECT_FALSE(gtd.Load(*OpenBytes(MsdBlock(1, 0)), 1));
  EXPECT_THAT(log.Take(), HasSubstr("hmm: Expecting GTD F0 distribution"));
}

// In the GTD form the unvoiced weight alone decides, and the weight that a flexible voice compares
// with its threshold follows that decision, so that the voice speaks as its compact conversion,
// which keeps only the flag, does.
TEST(F0StreamTest, GtdVoicingFollowsTheUnvoicedWeightAlone) {
  struct Case {
    float voiced_weight;
    float unvoiced_weight;
    bool voiced;
  };
  const Case cases[] = {
      {0.7f, 0.3f, true},   {0.2f, 0.3f, true},  {NAN, 0.3f, true},  {0.5f, 0.5f, true},
      {1, 0, true},         {0.7f, 0.7f, false}, {0.7f, NAN, false}, {NAN, NAN, false},
      {0.3f, 0.51f, false}, {0, 1, false},
  };
  MsdPdfPool gtd(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voiced_weight << ", " << c.unvoiced_weight);
    const std::string block = BytesWrittenBy([&](auto& file) {
      const int32_t header[] = {3, 1};
      const float values[] = {4.5f, 0, 0, 0.25f, 1, 1, c.voiced_weight, c.unvoiced_weight};
      return file.write(header, 4, 2) == 2 && file.write(values, 4, 8) == 8;
    });
    ASSERT_TRUE(gtd.Load(*OpenBytes(block), 1));
    EXPECT_EQ(gtd.Voiced(0, 0), c.voiced);
    for (const float threshold : {0.0f, 0.5f, 0.99f}) {
      EXPECT_EQ(gtd.VoicedWeight(0, 0) > threshold, c.voiced) << threshold;
    }
  }
}

TEST(PdfPoolsTest, DamagedPoolsFailCleanly) {
  for (DensityStorage storage :
       {DensityStorage::kStandard, DensityStorage::kBinary, DensityStorage::kQuantized8}) {
    PdfPools converted(storage);
    ASSERT_TRUE(converted.ConvertFrom(StandardPools(5, true, false)));
    const std::string saved = Saved(converted);
    EngineLogCapture log;
    auto try_load = [&](const std::string& bytes) {
      auto file = OpenBytes(bytes);
      PdfPools loaded(storage);
      if (!loaded.Load(*file, true, false, false)) return;
      Pdf pdf;
      for (ModelType type : {kModelDuration, kModelSpectrum, kModelExcitation, kModelLogF0}) {
        const DensityStream* stream = loaded.stream(type);
        for (int s = 0; s < stream->num_states(); ++s) {
          for (int p = 0; p < stream->num_pdfs(s); ++p) {
            stream->CopyPdf(s, p, &pdf);
            stream->Voiced(s, p);
          }
        }
      }
    };
    test_support::ForEachTruncation(saved, try_load);
    test_support::ForEachBitFlip(saved, try_load);
    // Counts far beyond the file are refused before anything is allocated for them.
    std::string huge = saved;
    huge[4] = huge[5] = '\x7f';
    PdfPools loaded(storage);
    EXPECT_FALSE(loaded.Load(*OpenBytes(huge), true, false, false));
  }
}

TEST(PdfComparatorTest, ComparesMeansFirstWithinTheTolerance) {
  EngineLogCapture log;
  EXPECT_TRUE(PdfComparator({1, 2}, {1, 2}, 0));
  EXPECT_TRUE(PdfComparator({1, 2}, {1.5f, 2.5f}, 0.5f));  // A difference of the tolerance passes.
  EXPECT_TRUE(log.Take().empty());
  EXPECT_FALSE(PdfComparator({1, 2}, {2, 3}, 0.5f));
  const std::string both = log.Take();
  EXPECT_THAT(both, HasSubstr("PDF mismatch for means: (this 1.000000) vs (other 2.000000)"));
  EXPECT_THAT(both, Not(HasSubstr("variances")));
  EXPECT_FALSE(PdfComparator({1, 2}, {1, 3}, 0.5f));
  EXPECT_THAT(log.Take(), HasSubstr("PDF mismatch for variances"));
  EXPECT_FALSE(PdfComparator({NAN, 2}, {NAN, 2}, 1));
}

std::vector<float> Trained(const std::vector<float>& values, int levels, int iterations) {
  std::vector<float> codebook = {99};  // Replaced whole.
  ScalarQuantizer::Train(values, levels, iterations, 1e-6f, &codebook, false);
  return codebook;
}

TEST(SafeReciprocalTest, GuardsTheExtremes) {
  const struct {
    float x;
    float expected;
  } cases[] = {
      {0.0f, 1e37f}, {-0.0f, 1e37f},  {1e-19f, 1e37f}, {-1e-19f, -1e37f}, {-1e-20f, -1e37f},
      {2.0f, 0.5f},  {-4.0f, -0.25f}, {1e19f, 0.0f},   {1e20f, 0.0f},     {-1e19f, 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeReciprocal(c.x), c.expected) << c.x;
}

TEST(ScalarQuantizerTest, TrainsAndFindsCodes) {
  const std::vector<float> distinct = {4, -1, 2.5f, 7};
  EXPECT_EQ(Trained(distinct, 4, 10), distinct);
  // All values equal: the first code takes them all and the rest fall to 0.
  EXPECT_EQ(Trained({3, 3, 3, 3}, 2, 5), (std::vector<float>{3, 0}));
  EXPECT_EQ(Trained({}, 2, 5), (std::vector<float>{0, 0}));
  const std::vector<float> clusters = {0, 0.1f, 0.2f, 10, 10.1f, 10.2f};
  EXPECT_THAT(Trained(clusters, 2, 100), testing::ElementsAre(testing::FloatNear(0.1f, 1e-6f),
                                                              testing::FloatNear(10.1f, 1e-5f)));
  float code = 0;
  EXPECT_EQ(ScalarQuantizer::Nearest({1, 3}, 2, &code), 0);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ScalarQuantizer::Nearest({1, 3}, 2.1f, &code), 1);
  EXPECT_EQ(code, 3);
}

TEST(PdfPairStorageTest, SizeIsWhatItWrites) {
  // Two states of one PDF make a block of 2 + 4 + 32 bytes, padded by 2; one state of two PDFs
  // makes 2 + 2 + 32, a multiple of 4, followed directly by the voicing.
  for (const std::vector<int>& counts : {std::vector<int>{1, 1}, std::vector<int>{2}}) {
    std::vector<std::vector<MsdPdfPool::F0Pdf>> pdfs;
    for (int count : counts) {
      pdfs.emplace_back(count, MsdPdfPool::F0Pdf{{{4.5f, 0.25f}, {0.5f, 1}}, true, 1});
    }
    MsdPdfPool source(false);
    source.Assign(2, pdfs);
    for (const bool f0 : {false, true}) {
      PdfPairStorage pairs(f0);
      ASSERT_TRUE(pairs.ConvertFrom(source));
      const std::string saved = BytesWrittenBy([&](auto& file) { return pairs.Save(file); });
      EXPECT_EQ(pairs.Size(), saved.size()) << counts.size() << f0;
      const size_t block = 2 + 2 * counts.size() + 32;
      EXPECT_EQ(saved.size(), (block + 3) / 4 * 4 + (f0 ? 12 : 0)) << counts.size() << f0;
      EXPECT_EQ(saved.substr(block, (4 - block % 4) % 4), std::string((4 - block % 4) % 4, '\0'));
    }
  }
}

TEST(PackedStreamTest, QuantizesExactlyWhatTheCodebooksCanHold) {
  const struct {
    PackedForm form;
    int pdfs, mean_levels, variance_levels;
  } cases[] = {{PackedForm::kCodes8, 40, 32, 8}, {PackedForm::kCodes16, 300, 256, 256}};
  for (const auto& c : cases) {
    StandardPdfPool source;
    std::vector<std::vector<Pdf>> pdfs(1);
    for (int i = 0; i < c.pdfs; ++i) {
      pdfs[0].push_back({{float(i % c.mean_levels), float(100 + i % c.variance_levels)},
                         {-float(i % c.mean_levels), 1}});
    }
    source.Assign(2, pdfs);
    const std::unique_ptr<PackedStream> packed = MakePackedStream(c.form, false);
    ASSERT_TRUE(packed->ConvertFrom(source));
    for (int p = 0; p < c.pdfs; ++p) {
      for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(packed->Pair(0, p, d).mean, source.Pair(0, p, d).mean) << p;
        EXPECT_EQ(packed->Pair(0, p, d).variance, source.Pair(0, p, d).variance) << p;
      }
    }
  }
}

TEST(PackedStreamTest, WarnsWhenThereAreFewerDensitiesThanLevels) {
  StandardPdfPool source;
  source.Assign(1, {std::vector<Pdf>(20, Pdf{{1, 2}})});
  EngineLogCapture log;
  QuantizedPdfPool<uint8_t> codes8(false);
  ASSERT_TRUE(codes8.ConvertFrom(source));
  std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("means: Too many clusters (32) for the dataset of size 20"));
  EXPECT_THAT(text, testing::Not(HasSubstr("vars:")));
  EXPECT_THAT(text, HasSubstr("\t 1 states, 1 components ..."));
  EXPECT_THAT(text, HasSubstr("\t total: 20 means and variances for each dimension ..."));
  EXPECT_THAT(text, HasSubstr("\t codebook sizes: mean: 32, var: 8"));
  QuantizedPdfPool<uint16_t> codes16(false);
  ASSERT_TRUE(codes16.ConvertFrom(source));
  EXPECT_THAT(log.Take(), HasSubstr("vars: Too many clusters (256) for the dataset of size 20"));
  EXPECT_EQ(codes16.Pair(0, 19, 0).mean, 1);
}

}  // namespace
}  // namespace speech::fenra::hmm
