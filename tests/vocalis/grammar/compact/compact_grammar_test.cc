#include "vocalis/grammar/compact/compact_grammar_fsts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/io/registry.h"

namespace speech {
namespace {

using nlp_fst::ArcOrder;
using nlp_fst::Describe;
using nlp_fst::FileImage;
using nlp_fst::MakeFst;
using nlp_fst::RandomFst;
using nlp_fst::ReadImage;
using nlp_fst::Relation;
using nlp_fst::StdFst;
using nlp_fst::StdVectorFst;
using nlp_fst::grm_utils::ConvertToAlterMatcherFst;
using nlp_fst::grm_utils::RelabelForLookAhead;

TEST(HalfFloatTest, TruncatesAsStoredGrammarsExpect) {
  const float infinity = std::numeric_limits<float>::infinity();
  const std::vector<std::tuple<float, uint16_t, float>> cases = {
      {0.0f, 0x0000, 0.0f},
      {-0.0f, 0x8000, -0.0f},
      {1.0f, 0x3C00, 1.0f},
      {0.1f, 0x2E66, 0.0999755859375f},
      {0.6931472f, 0x398B, 0.69287109375f},
      {2.5f, 0x4100, 2.5f},
      {-1.5f, 0xBE00, -1.5f},
      {3.14159f, 0x4248, 3.140625f},
      {1e-6f, 0x0010, 9.5367431640625e-07f},
      {6e-8f, 0x0001, 5.9604644775390625e-08f},
      {3e-8f, 0x0000, 0.0f},
      {1e-8f, 0x0000, 0.0f},
      {65504.0f, 0x7BFF, 65504.0f},
      {65519.0f, 0x7BFF, 65504.0f},
      {65520.0f, 0x7BFF, 65504.0f},
      {70000.0f, 0x7C00, infinity},
      {infinity, 0x7C00, infinity},
  };
  for (const auto& [value, half, back] : cases) {
    EXPECT_EQ(FloatToHalf(value), half) << value;
    EXPECT_EQ(HalfToFloat(half), back) << value;
  }
  EXPECT_EQ(FloatToHalf(std::numeric_limits<float>::quiet_NaN()), 0x7E00);
  for (uint32_t half = 0; half < 0x10000; ++half) {
    const float value = HalfToFloat(static_cast<uint16_t>(half));
    EXPECT_TRUE(value != value || FloatToHalf(value) == half) << half;
  }
}

TEST(LowOrderCompactorTest, StoresFinalWeightsUnderAllOnesLabels) {
  const LowOrderCompactor<uint8_t, uint8_t> compactor;
  const auto final_element = compactor.Compact(0, StdArc(kNoLabel, kNoLabel, 0.5f, kNoStateId));
  EXPECT_EQ(final_element.weight, 0x3800);
  EXPECT_EQ(final_element.ilabel, 255);
  EXPECT_EQ(final_element.olabel, 255);
  EXPECT_EQ(final_element.nextstate, 0xFFFFFFFFu);
  const StdArc final_arc = compactor.Expand(0, final_element);
  EXPECT_EQ(final_arc.ilabel, kNoLabel);
  EXPECT_EQ(final_arc.nextstate, kNoStateId);
  EXPECT_EQ(final_arc.weight, nlp_fst::TropicalWeight(0.5f));
  const StdArc arc = compactor.Expand(0, {0x3C00, 7, 255, 3});
  EXPECT_EQ(arc.ilabel, 7);
  EXPECT_EQ(arc.olabel, 255);
  EXPECT_EQ(arc.nextstate, 3);
  EXPECT_EQ((LowOrderCompactor<uint8_t, uint8_t>::Type()), "low_order_1124");
}

TEST(LowOrderCompactorTest, ChecksEveryArcAndWarnsOfRoughWeights) {
  const LowOrderCompactor<uint8_t, uint8_t> compactor;
  host::LogCapture log;
  EXPECT_TRUE(compactor.Compatible(StdVectorFst()));
  EXPECT_TRUE(
      compactor.Compatible(MakeFst({{0, 1, 254, 1, 1e-9f}, {0, 1, 1, 1, 100000}}, {{1, 0}})));
  EXPECT_TRUE(log.Contains("Problematic weight 1e-09 on arc from state 0 to state 1"));
  EXPECT_FALSE(compactor.Compatible(MakeFst({{0, 1, 255, 1}}, {{1, 0}})));
  EXPECT_TRUE(log.Contains("Incompatible input label 255 on arc from state 0 to state 1"));
  EXPECT_FALSE(compactor.Compatible(MakeFst({{0, 1, 1, 300}}, {{1, 0}})));
  EXPECT_TRUE(log.Contains("Incompatible output label 300 on arc from state 0 to state 1"));
  EXPECT_DEATH(compactor.Compact(0, StdArc(255, 1, 0, 1)),
               "Check failed: internal::Unsigned<CompactILabel>::IsInRange\\(arc.ilabel\\)");
}

TEST(LabelDensifyingCompactorTest, ExpandsThroughItsTablesAndReadsThemBack) {
  const LabelDensifyingCompactor<uint8_t, uint8_t> compactor({0, 17, 4000}, {0, 9});
  const StdArc arc = compactor.Expand(0, {0x3C00, 2, 1, 5});
  EXPECT_EQ(arc.ilabel, 4000);
  EXPECT_EQ(arc.olabel, 9);
  EXPECT_EQ(arc.nextstate, 5);
  EXPECT_EQ(compactor.Expand(0, {0x3C00, 255, 255, 0xFFFFFFFF}).ilabel, kNoLabel);
  EXPECT_FALSE(compactor.CanExpand({0, 3, 0, 0}));
  EXPECT_FALSE(compactor.CanExpand({0, 0, 2, 0}));

  std::ostringstream written;
  compactor.Write(written);
  std::istringstream stream(written.str());
  const auto read = LabelDensifyingCompactor<uint8_t, uint8_t>::Read(stream);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->InputLabels(), compactor.InputLabels());
  EXPECT_EQ(read->OutputLabels(), compactor.OutputLabels());

  host::LogCapture log;
  std::string wrong_version = written.str();
  wrong_version[0] = 2;
  std::istringstream wrong(wrong_version);
  EXPECT_EQ((LabelDensifyingCompactor<uint8_t, uint8_t>::Read(wrong)), nullptr);
  EXPECT_TRUE(log.Contains("LabelDensifyingCompactor::Read: wrong file version: 2, expecting: 1"));
  std::string too_long = written.str();
  too_long[4] = 100;  // A hundred input labels, in a stream that has room for a few.
  std::istringstream long_stream(too_long);
  EXPECT_EQ((LabelDensifyingCompactor<uint8_t, uint8_t>::Read(long_stream)), nullptr);
  std::string negative = written.str();
  negative[11] = '\x80';
  std::istringstream negative_stream(negative);
  EXPECT_EQ((LabelDensifyingCompactor<uint8_t, uint8_t>::Read(negative_stream)), nullptr);
}

TEST(LabelDensifyingCompactorTest, LeavesAStreamCutBeforeACountToTheStore) {
  host::LogCapture log;
  std::istringstream cut(std::string("\1\0\0\0\0\0\0", 7));
  const auto read = LabelDensifyingCompactor<uint8_t, uint8_t>::Read(cut);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->InputLabels().empty());
  EXPECT_TRUE(read->OutputLabels().empty());
  EXPECT_TRUE(cut.fail());
  EXPECT_FALSE(log.Contains("LabelDensifyingCompactor"));
}

StdVectorFst RandomRule(std::mt19937& random) {
  StdVectorFst fst = RandomFst(random, {7, 3, 5});
  nlp_fst::SortArcsByLabel(&fst, ArcOrder::kByInput);
  return fst;
}

// Reads `image` through a file, mapped, and then cuts the file, as another program may at any time:
// what was read from it must stay whole.
std::unique_ptr<StdFst> MapImage(const std::string& image) {
  const std::string path =
      testing::TempDir() + "/compact_grammar." + std::to_string(getpid()) + ".fst";
  std::ofstream(path, std::ios::binary) << image;
  std::ifstream file(path, std::ios::binary);
  nlp_fst::FstReadOptions options(path);
  options.mode = nlp_fst::FstReadOptions::MAP;
  auto fst = StdFst::Read(file, options);
  EXPECT_EQ(truncate(path.c_str(), 0), 0);
  std::remove(path.c_str());
  return fst;
}

void ExpectSameAfterWriting(const StdFst& fst) {
  for (const bool align : {false, true}) {
    const std::string image = FileImage(fst, align);
    ASSERT_FALSE(image.empty());
    for (const auto& read : {ReadImage(image), MapImage(image)}) {
      ASSERT_NE(read, nullptr) << fst.Type();
      EXPECT_EQ(read->Type(), fst.Type());
      EXPECT_EQ(Describe(*read), Describe(fst));
    }
  }
}

template <class F>
void ExpectKeepsRandomTransducers(const std::string& type) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 20; ++trial) {
    const StdVectorFst source = RandomRule(random);
    const F fst(source);
    EXPECT_EQ(fst.Type(), type);
    EXPECT_FALSE(fst.Properties(nlp_fst::kError, false));
    EXPECT_EQ(Describe(fst), Describe(source));
    ExpectSameAfterWriting(fst);
  }
}

TEST(CompactGrammarFstTest, TheTwelvePlainTypesKeepRandomTransducers) {
  ExpectKeepsRandomTransducers<GrammarCompactFst<StdArc, uint8_t, uint8_t>>(
      "compact_low_order_label_densifying_1124_shrunk_array");
  ExpectKeepsRandomTransducers<GrammarCompactFst<StdArc, uint8_t, uint16_t>>(
      "compact_low_order_label_densifying_1224_shrunk_array");
  ExpectKeepsRandomTransducers<GrammarCompactFst<StdArc, uint16_t, uint8_t>>(
      "compact_low_order_label_densifying_2124_shrunk_array");
  ExpectKeepsRandomTransducers<GrammarCompactFst<StdArc, uint16_t, uint16_t>>(
      "compact_low_order_label_densifying_2224_shrunk_array");
  ExpectKeepsRandomTransducers<GrammarCompactFst<StdArc, uint32_t, uint32_t>>(
      "compact_low_order_label_densifying_4424_shrunk_array");
  ExpectKeepsRandomTransducers<PlainGrammarCompactFst<uint8_t, uint8_t>>(
      "compact_low_order_label_densifying_1124");
  ExpectKeepsRandomTransducers<PlainGrammarCompactFst<uint8_t, uint16_t>>(
      "compact_low_order_label_densifying_1224");
  ExpectKeepsRandomTransducers<PlainGrammarCompactFst<uint16_t, uint8_t>>(
      "compact_low_order_label_densifying_2124");
  ExpectKeepsRandomTransducers<PlainGrammarCompactFst<uint16_t, uint16_t>>(
      "compact_low_order_label_densifying_2224");
  ExpectKeepsRandomTransducers<PlainGrammarCompactFst<uint32_t, uint32_t>>(
      "compact_low_order_label_densifying_4424");
  ExpectKeepsRandomTransducers<LowOrderCompactFst>("compact_low_order_1124_shrunk_array");
  ExpectKeepsRandomTransducers<PlainLowOrderCompactFst>("compact_low_order_1124");
}

TEST(CompactGrammarFstTest, ArcIteratorsOnOneStateKeepTheirOwnPlaces) {
  // Long states of skewed values, which the packed arrays keep in blocks.
  std::mt19937 random(3);
  const auto skewed = [&random](int bits) { return random() % (1u << random() % bits); };
  std::vector<nlp_fst::ArcRow> arcs;
  for (int s = 0; s < 4; ++s) {
    for (int i = 0; i < 600; ++i) {
      const auto label = static_cast<int>(1 + skewed(8));
      arcs.push_back({s, static_cast<int>(skewed(2)), label, label, 0.5f * skewed(4)});
    }
  }
  StdVectorFst source = MakeFst(arcs, {{1, 0}});
  nlp_fst::SortArcsByLabel(&source, ArcOrder::kByInput);
  const GrammarCompactFst<StdArc, uint8_t, uint8_t> fst(source);
  using Iterator = nlp_fst::ArcIterator<GrammarCompactFst<StdArc, uint8_t, uint8_t>>;
  for (int s = 0; s < 4; ++s) {
    const std::vector<StdArc> expected = nlp_fst::CopyArcs(source, s);
    Iterator forward(fst, s);
    Iterator skipping(fst, s);
    ASSERT_EQ(forward.NumArcs(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i, forward.Next()) {
      ASSERT_EQ(forward.Value(), expected[i]) << s << " " << i;
      ASSERT_EQ(forward.Value(), expected[i]) << s << " " << i;
      skipping.Seek((7 * i) % expected.size());
      ASSERT_EQ(skipping.Value(), expected[(7 * i) % expected.size()]) << s << " " << i;
    }
  }
}

TEST(CompactGrammarFstTest, StoresOneFinalStateInOneElement) {
  const StdVectorFst source = MakeFst({}, {{0, 0}});
  const GrammarCompactFst<StdArc, uint8_t, uint8_t> fst(source);
  const auto& store = fst.impl().store();
  EXPECT_EQ(store.NumCompacts(), 1u);
  EXPECT_EQ(store.NumArcs(), 0u);
  EXPECT_EQ(store.StateOffset(0), 0u);
  EXPECT_EQ(store.StateOffset(1), 1u);
  const auto element = store.ElementAt(0);
  EXPECT_EQ(element.ilabel, 0xff);
  EXPECT_EQ(element.olabel, 0xff);
  EXPECT_EQ(element.weight, 0x0000);
  EXPECT_EQ(element.nextstate, 4294967295u);
  EXPECT_EQ(store.TypeName(), "shrunk_array");
  ExpectSameAfterWriting(fst);
  ExpectSameAfterWriting(GrammarCompactFst<StdArc, uint8_t, uint8_t>(StdVectorFst()));
}

TEST(CompactGrammarFstTest, ANewLookAheadRuleWritesNoRenumberingFile) {
  const std::string path =
      testing::TempDir() + "/compact_relabel_pairs." + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  nlp_fst::Settings().relabel_input_pairs_file = path;
  const CompactLookAhead<uint8_t, uint8_t, true>::Fst rule(MakeFst({{0, 1, 5, 1}}, {{1, 0}}));
  nlp_fst::Settings().relabel_input_pairs_file.clear();
  EXPECT_NE(rule.GetAddOn(), nullptr);
  EXPECT_FALSE(std::ifstream(path).is_open());
}

TEST(CompactGrammarFstTest, RefusesDamagedFiles) {
  std::mt19937 random(8);
  const StdVectorFst source = RandomRule(random);
  for (const std::string& image :
       {FileImage(GrammarCompactFst<StdArc, uint16_t, uint8_t>(source)),
        FileImage(GrammarCompactFst<StdArc, uint8_t, uint8_t>(source), true),
        FileImage(CompactLookAhead<uint8_t, uint16_t, true>::Fst(source))}) {
    host::LogCapture log;
    test_support::ForEachTruncation(image, [](const std::string& damaged) {
      EXPECT_EQ(ReadImage(damaged), nullptr) << damaged.size();
    });
    test_support::ForEachBitFlip(image, [](const std::string& damaged) {
      if (const auto fst = ReadImage(damaged)) Describe(*fst);
    });
  }
}

TEST(CompactGrammarFstTest, ARegionHeaderCutShortFailsAtTheStepAfterIt) {
  using Store = ShrunkArrayFstData<LowOrderElement<uint8_t, uint8_t>>;
  // The states region's size (0), then half of its header; aligned files pad the size to 16.
  struct Case {
    bool aligned;
    std::string bytes;
    const char* first_line;
  };
  const Case cases[] = {
      {true, std::string(16, '\0') + "abcd", "Read: Alignment failed: cut"},
      {false, std::string(8, '\0') + "abcd", "Read: Read failed: cut"},
  };
  for (const Case& c : cases) {
    nlp_fst::FstHeader header;
    header.flags = c.aligned ? nlp_fst::FstHeader::kIsAligned : 0;
    std::istringstream stream(c.bytes);
    host::LogCapture log;
    EXPECT_EQ(Store::Read(stream, nlp_fst::FstReadOptions("cut"), header,
                          LabelDensifyingCompactor<uint8_t, uint8_t>()),
              nullptr);
    std::vector<std::string> lines;
    for (const host::LogEntry& entry : log.entries()) {
      if (entry.text.find("Read: ") != std::string::npos) lines.push_back(entry.text);
    }
    ASSERT_EQ(lines.size(), 2u) << c.aligned;
    EXPECT_NE(lines[0].find(c.first_line), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Read: Failed to read states"), std::string::npos) << lines[1];
  }
}

// `fst` with the labels of one side renumbered as a look-ahead rule renumbers its own.
template <class LookAhead>
StdVectorFst RenumberedLike(const typename LookAhead::Fst& rule, const StdVectorFst& source) {
  const bool input_side = LookAhead::kFlags & nlp_fst::kLookAheadInputMatcher;
  StdVectorFst renumbered = source;
  nlp_fst::RelabelWithAddOn(rule.GetAddOn().get(), &renumbered, input_side);
  return renumbered;
}

void ExpectSameRelation(const Relation& expected, const Relation& found) {
  ASSERT_EQ(expected.size(), found.size());
  for (auto e = expected.begin(), f = found.begin(); e != expected.end(); ++e, ++f) {
    EXPECT_EQ(e->first, f->first);
    EXPECT_NEAR(e->second, f->second, 0.01);  // Pushed weights are quantised.
  }
}

Relation RelationOfComposition(const StdFst& fst1, const StdFst& fst2) {
  StdVectorFst composed;
  nlp_fst::Compose(fst1, fst2, &composed);
  EXPECT_FALSE(composed.Properties(nlp_fst::kError, false));
  return nlp_fst::RelationOf(composed);
}

template <class LookAhead>
void ExpectLooksAheadOnRandomRules(const std::string& type) {
  constexpr bool kInputSide = LookAhead::kFlags & nlp_fst::kLookAheadInputMatcher;
  std::mt19937 random(6);
  for (int trial = 0; trial < 10; ++trial) {
    const StdVectorFst source = RandomRule(random);
    const typename LookAhead::Fst rule(source);
    EXPECT_EQ(rule.Type(), type);
    EXPECT_EQ(Describe(rule), Describe(RenumberedLike<LookAhead>(rule, source)));
    EXPECT_EQ(rule.InitMatcher(kInputSide ? nlp_fst::kMatchInput : nlp_fst::kMatchOutput)->Flags(),
              LookAhead::kFlags | nlp_fst::kLookAheadKeepRelabelData);
    EXPECT_EQ(rule.InitMatcher(kInputSide ? nlp_fst::kMatchOutput : nlp_fst::kMatchInput)->Flags(),
              0u);
    ExpectSameAfterWriting(rule);

    const auto expanded = ConvertToAlterMatcherFst(rule);
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(expanded->Type(), type);
    EXPECT_EQ(Describe(*expanded), Describe(rule));
    EXPECT_EQ(
        expanded->InitMatcher(kInputSide ? nlp_fst::kMatchInput : nlp_fst::kMatchOutput)->Flags(),
        LookAhead::kFlags);
    EXPECT_EQ(rule.GetAddOn().use_count(), 2);
    EXPECT_NE(ConvertToAlterMatcherFst(*expanded), nullptr);

    // Composition through either form gives that of the plain rule.
    StdVectorFst other = RandomFst(random, {5, 3, 5, nlp_fst::kAcyclic});
    nlp_fst::SortArcsByLabel(&other, kInputSide ? ArcOrder::kByOutput : ArcOrder::kByInput);
    const StdVectorFst acyclic_source = RandomFst(random, {6, 3, 5, nlp_fst::kAcyclic});
    const typename LookAhead::Fst acyclic_rule(acyclic_source);
    const auto acyclic_expanded = ConvertToAlterMatcherFst(acyclic_rule);
    StdVectorFst renumbered = other;
    ASSERT_TRUE(RelabelForLookAhead(acyclic_rule, &renumbered));
    if (kInputSide) {
      const Relation plain = RelationOfComposition(other, acyclic_source);
      ExpectSameRelation(plain, RelationOfComposition(renumbered, acyclic_rule));
      ExpectSameRelation(plain, RelationOfComposition(renumbered, *acyclic_expanded));
    } else {
      const Relation plain = RelationOfComposition(acyclic_source, other);
      ExpectSameRelation(plain, RelationOfComposition(acyclic_rule, renumbered));
      ExpectSameRelation(plain, RelationOfComposition(*acyclic_expanded, renumbered));
    }
  }
}

TEST(CompactLookAheadFstTest, TheTenTypesRenumberTheirSideAndLookAhead) {
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint8_t, uint8_t, true>>(
      "compact_low_order_label_densifying_1124_shrunk_array_ilabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint8_t, uint8_t, false>>(
      "compact_low_order_label_densifying_1124_shrunk_array_olabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint8_t, uint16_t, true>>(
      "compact_low_order_label_densifying_1224_shrunk_array_ilabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint8_t, uint16_t, false>>(
      "compact_low_order_label_densifying_1224_shrunk_array_olabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint16_t, uint8_t, true>>(
      "compact_low_order_label_densifying_2124_shrunk_array_ilabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint16_t, uint8_t, false>>(
      "compact_low_order_label_densifying_2124_shrunk_array_olabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint16_t, uint16_t, true>>(
      "compact_low_order_label_densifying_2224_shrunk_array_ilabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint16_t, uint16_t, false>>(
      "compact_low_order_label_densifying_2224_shrunk_array_olabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint32_t, uint32_t, true>>(
      "compact_low_order_label_densifying_4424_shrunk_array_ilabel_lookahead");
  ExpectLooksAheadOnRandomRules<CompactLookAhead<uint32_t, uint32_t, false>>(
      "compact_low_order_label_densifying_4424_shrunk_array_olabel_lookahead");
}

TEST(CompactLookAheadFstTest, AllTwentyTwoTypesAreRegistered) {
  std::vector<std::string> names;
  for (const std::string code : {"1124", "1224", "2124", "2224", "4424"}) {
    const std::string name = "compact_low_order_label_densifying_" + code;
    for (const std::string suffix : {"", "_shrunk_array", "_shrunk_array_ilabel_lookahead",
                                     "_shrunk_array_olabel_lookahead"}) {
      names.push_back(name + suffix);
    }
  }
  names.push_back("compact_low_order_1124");
  names.push_back("compact_low_order_1124_shrunk_array");
  for (const std::string& name : names) {
    const auto entry = nlp_fst::FstRegister<StdArc>::GetRegister().GetEntry(name);
    EXPECT_NE(entry.reader, nullptr) << name;
    EXPECT_NE(entry.converter, nullptr) << name;
  }
  EXPECT_EQ(names.size(), 22u);
}

TEST(CompactLookAheadFstTest, OtherTypesAreNeitherExpandedNorRelabeled) {
  const StdVectorFst source = MakeFst({{0, 1, 1, 2}}, {{1, 0}});
  StdVectorFst other = source;
  EXPECT_EQ(ConvertToAlterMatcherFst(nlp_fst::StdConstFst(source)), nullptr);
  EXPECT_FALSE(RelabelForLookAhead(nlp_fst::StdConstFst(source), &other));
  EXPECT_EQ(Describe(other), Describe(source));
}

TEST(CompactLookAheadFstTest, RelabelingLeavesTheSharedRenumberingAlone) {
  const CompactLookAhead<uint8_t, uint8_t, true>::Fst rule(MakeFst({{0, 1, 3, 3}}, {{1, 0}}));
  const auto& data = rule.GetAddOn()->first();
  const size_t known = data->LabelToIndex().size();
  StdVectorFst input = MakeFst({{0, 1, 1, 40}, {1, 2, 1, 3}}, {{2, 0}});
  ASSERT_TRUE(RelabelForLookAhead(rule, &input));
  EXPECT_EQ(data->LabelToIndex().size(), known);
  EXPECT_TRUE(input.Properties(nlp_fst::kOLabelSorted, false));
}

TEST(CompactLookAheadFstTest, AFileWithoutAddOnGivesMatchersWithoutLookAhead) {
  const CompactLookAhead<uint8_t, uint8_t, true>::Fst rule(MakeFst({{0, 1, 3, 3}}, {{1, 0}}));
  std::string image = FileImage(rule);
  // The add-on is the last part: its presence byte, both halves' bytes and the data.
  std::ostringstream data;
  ASSERT_TRUE(rule.GetAddOn()->Write(data));
  image.resize(image.size() - data.str().size() - 1);
  image.push_back('\0');
  const auto read = ReadImage(image);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->InitMatcher(nlp_fst::kMatchOutput)->Flags(), 0u);
  EXPECT_EQ(read->InitMatcher(nlp_fst::kMatchInput)->Flags(), 3792u);
  // Without the stored renumbering an input cannot be renumbered to meet the rule.
  const StdVectorFst source = MakeFst({{0, 1, 1, 3}}, {{1, 0}});
  StdVectorFst input = source;
  EXPECT_FALSE(RelabelForLookAhead(*read, &input));
  EXPECT_EQ(Describe(input), Describe(source));
}

}  // namespace
}  // namespace speech
