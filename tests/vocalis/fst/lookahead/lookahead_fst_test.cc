#include "vocalis/fst/lookahead/lookahead_fsts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/fst/sample_fsts.h"

namespace nlp_fst {
namespace {

StdVectorFst SortedByInput(StdVectorFst fst) {
  SortArcsByLabel(&fst, ArcOrder::kByInput);
  return fst;
}

LookAheadMatcherBase<StdArc>& AsLookAhead(MatcherBase<StdArc>& matcher) {
  return dynamic_cast<LookAheadMatcherBase<StdArc>&>(matcher);
}

void ExpectEveryTruncationRefused(const std::string& image) {
  host::LogCapture log;
  test_support::ForEachTruncation(image, [](const std::string& damaged) {
    EXPECT_EQ(ReadImage(damaged), nullptr) << damaged.size();
  });
  test_support::ForEachBitFlip(image, [](const std::string& damaged) {
    if (const auto fst = ReadImage(damaged)) Describe(*fst);
  });
}

TEST(ArcLookAheadFstTest, KeepsTheTransducerAndWritesAnEmptyAddOn) {
  std::mt19937 random(1);
  const StdVectorFst source = SortedByInput(RandomFst(random, {6, 3, 3}));
  const StdArcLookAheadFst fst(source);
  EXPECT_EQ(fst.Type(), "arc_lookahead");
  EXPECT_EQ(Describe(fst), Describe(source));
  EXPECT_EQ(fst.InitMatcher(kMatchInput)->Flags(), 1008u);
  EXPECT_EQ(Describe(*fst.Copy(true)), Describe(source));
  EXPECT_EQ(Describe(*fst.Copy(false)), Describe(source));

  const std::string image = FileImage(fst);
  EXPECT_EQ(image.substr(image.size() - 3), std::string("\1\0\0", 3));
  const auto read = ReadImage(image);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Type(), "arc_lookahead");
  EXPECT_EQ(Describe(*read), Describe(source));
  EXPECT_NE(ReadImage(FileImage(fst, true)), nullptr);
  ExpectEveryTruncationRefused(image);

  std::ostringstream headless;
  FstWriteOptions options;
  options.write_header = false;
  ASSERT_TRUE(fst.Write(headless, options));
  FstHeader header;
  std::istringstream full(image);
  ASSERT_TRUE(header.Read(full, "x"));
  std::istringstream body(headless.str());
  EXPECT_EQ(Describe(*Fst<StdArc>::Read(body, FstReadOptions("x", &header))), Describe(source));
}

TEST(ArcLookAheadFstTest, RefusesAWrongMagicNumberAndAPlainConstFile) {
  const StdArcLookAheadFst fst(MakeFst({{0, 1, 1, 1}}, {{1, 0}}));
  std::string image = FileImage(fst);
  std::istringstream stream(image);
  FstHeader header;
  ASSERT_TRUE(header.Read(stream, "x"));
  image[stream.tellg()] ^= 1;
  host::LogCapture log;
  EXPECT_EQ(ReadImage(image), nullptr);
  EXPECT_TRUE(log.Contains("AddOnImpl::Read: Bad add-on header: "));
  // The line names the add-on reader, whatever file holds it.
  EXPECT_TRUE(log.Contains("add-on-inl:"));
  std::string plain = FileImage(StdConstFst(MakeFst({{0, 1, 1, 1}}, {{1, 0}})));
  plain.replace(8, 5, "arc_l");  // The type's name has 13 letters; "const" has 5.
  EXPECT_EQ(ReadImage(plain), nullptr);
}

// States of the matched side and of the other side, for look-ahead one arc ahead.
struct ArcLookAheadCase {
  std::vector<ArcRow> own;
  std::vector<ArcRow> other;
  bool result;
  bool has_prefix;
  float weight;
};

TEST(ArcLookAheadMatcherTest, SumsTheWaysOnAndKeepsASingleOneAsPrefix) {
  const float zero = TropicalWeight::Zero().Value();
  const std::vector<ArcLookAheadCase> cases = {
      {{}, {}, true, false, 0},                               // Both final.
      {{{0, 1, 4, 4, 1}}, {{0, 1, 7, 4, 2}}, true, true, 0},  // One match.
      {{{0, 1, 4, 4, 1}, {0, 1, 4, 5, 3}}, {{0, 1, 7, 4, 2}}, true, false, 3},
      {{{0, 1, 4, 4, 1}}, {{0, 1, 7, 0, 2.5}}, true, false, 0},    // Epsilon on the other.
      {{{0, 1, 4, 4, 1}}, {{0, 1, 7, 6, 2}}, false, false, zero},  // Nothing goes on.
  };
  for (const ArcLookAheadCase& c : cases) {
    const bool both_final = c.own.empty();
    const StdArcLookAheadFst own(MakeFst(c.own, {{0, both_final ? 0 : zero}, {1, 0}}));
    const StdVectorFst other = MakeFst(c.other, {{0, both_final ? 0 : zero}, {1, 0}});
    auto matcher = own.InitMatcher(kMatchInput);
    matcher->SetState(0);
    LookAheadMatcherBase<StdArc>& lookahead = AsLookAhead(*matcher);
    EXPECT_EQ(lookahead.LookAheadFst(other, 0), c.result);
    StdArc prefix;
    EXPECT_EQ(lookahead.LookAheadPrefix(&prefix), c.has_prefix);
    EXPECT_EQ(c.has_prefix ? prefix.nextstate : 1, 1);
    EXPECT_EQ(lookahead.LookAheadWeight().Value(), c.weight);
  }
}

// The renumbering runs as the construction of an initialiser over the new implementation.
static_assert(std::is_constructible_v<LabelLookAheadRelabeler<StdArc>,
                                      std::shared_ptr<StdILabelLookAheadFst::Impl>*>);

TEST(LabelLookAheadFstTest, RenumbersItsInputSideAndLooksAheadOnIt) {
  StdVectorFst chain = MakeFst({{0, 1, 5, 1}, {1, 2, 9, 2}, {2, 3, 7, 3}}, {{3, 0}});
  SymbolTable symbols("x");
  chain.SetInputSymbols(&symbols);
  const StdILabelLookAheadFst fst(chain);
  EXPECT_EQ(fst.Type(), "ilabel_lookahead");
  EXPECT_EQ(Describe(fst), Describe(MakeFst({{0, 1, 1, 1}, {1, 2, 2, 2}, {2, 3, 3, 3}}, {{3, 0}})));
  EXPECT_EQ(fst.InputSymbols(), nullptr);
  EXPECT_EQ(fst.InitMatcher(kMatchInput)->Flags(), 1744u);
  EXPECT_EQ(fst.InitMatcher(kMatchOutput)->Flags(), 0u);
  EXPECT_EQ(fst.GetAddOn()->second(), nullptr);

  const auto read = ReadImage(FileImage(fst));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Type(), "ilabel_lookahead");
  EXPECT_EQ(Describe(*read), Describe(fst));
  EXPECT_EQ(read->InitMatcher(kMatchInput)->Flags(), 1744u);
  ExpectEveryTruncationRefused(FileImage(fst));

  const StdOLabelLookAheadFst output(chain);
  EXPECT_EQ(output.InitMatcher(kMatchOutput)->Flags(), 1760u);
  EXPECT_EQ(output.InitMatcher(kMatchInput)->Flags(), 0u);
}

TEST(LabelLookAheadMatcherTest, AnswersFromReachability) {
  // State 0 reads 1 or, after an epsilon, 2; state 3 ends over an epsilon.
  const StdILabelLookAheadFst fst(
      MakeFst({{0, 1, 1, 1}, {0, 2, 0, 0}, {2, 1, 2, 2}, {1, 3, 3, 3}, {3, 4, 0, 0}}, {{4, 0}}));
  auto matcher = fst.InitMatcher(kMatchInput);
  LookAheadMatcherBase<StdArc>& lookahead = AsLookAhead(*matcher);
  // The other side's output labels are in the rule's numbering: 1, 2 and 3 keep theirs here.
  StdVectorFst other =
      MakeFst({{0, 1, 9, 1, 1.5}, {0, 1, 9, 2, 2.5}, {0, 1, 9, 3, 1}, {1, 1, 9, 3, 1}}, {{1, 4}});
  RelabelOtherFst(&other, fst, false);
  lookahead.InitLookAheadFst(other);
  matcher->SetState(0);
  EXPECT_TRUE(lookahead.LookAheadLabel(kEpsilon));
  StdArc prefix;
  EXPECT_TRUE(lookahead.LookAheadFst(other, 0));
  EXPECT_FALSE(lookahead.LookAheadPrefix(&prefix));
  EXPECT_NEAR(lookahead.LookAheadWeight().Value(), -std::log(std::exp(-1.5) + std::exp(-2.5)),
              1e-3);
  EXPECT_FALSE(lookahead.LookAheadFst(other, 1));
  matcher->SetState(1);
  EXPECT_TRUE(lookahead.LookAheadFst(other, 0));
  EXPECT_TRUE(lookahead.LookAheadPrefix(&prefix));
  EXPECT_EQ(prefix.weight, TropicalWeight(1));
  EXPECT_EQ(lookahead.LookAheadWeight(), TropicalWeight::One());
  matcher->SetState(3);
  EXPECT_TRUE(lookahead.LookAheadFst(other, 1));
  EXPECT_EQ(lookahead.LookAheadWeight(), TropicalWeight(4));
  EXPECT_FALSE(lookahead.LookAheadFst(other, 0));
}

// An output rule reads the other transducer's input labels because it matches output labels, not
// because its file says that it is sorted by them: a file that lost its sortedness bits looks
// ahead as the intact one does.
TEST(LabelLookAheadMatcherTest, AnOutputRuleLooksAtInputLabelsWhateverItsFileSaysOfSorting) {
  const StdOLabelLookAheadFst rule(MakeFst({{0, 1, 9, 5}, {1, 2, 9, 7}}, {{2, 0}}));
  std::string image = FileImage(rule);
  const uint64_t stored = rule.Properties(kFstProperties, false);
  ASSERT_TRUE(stored & kOLabelSorted);
  const uint64_t unsorted = stored & ~(kOLabelSorted | kNotOLabelSorted);
  const std::string from(reinterpret_cast<const char*>(&stored), sizeof(stored));
  const std::string to(reinterpret_cast<const char*>(&unsorted), sizeof(unsorted));
  for (size_t at = image.find(from); at != std::string::npos; at = image.find(from, at)) {
    image.replace(at, from.size(), to);
  }
  const auto damaged = ReadImage(image);
  ASSERT_NE(damaged, nullptr);
  ASSERT_EQ(damaged->Properties(kOLabelSorted | kNotOLabelSorted, false), 0u);

  // The other side reads 5 first, and writes a label that the rule never reads.
  StdVectorFst other = MakeFst({{0, 1, 5, 50}}, {{1, 0}});
  RelabelOtherFst(&other, rule, true);
  const Fst<StdArc>* intact = &rule;
  for (const Fst<StdArc>* fst : {intact, static_cast<const Fst<StdArc>*>(damaged.get())}) {
    SCOPED_TRACE(fst == damaged.get() ? "unsorted header" : "intact");
    auto matcher = fst->InitMatcher(kMatchOutput);
    LookAheadMatcherBase<StdArc>& lookahead = AsLookAhead(*matcher);
    matcher->SetState(0);
    EXPECT_TRUE(lookahead.LookAheadFst(other, 0));
    EXPECT_FALSE(lookahead.LookAheadFst(other, 1));
  }
}

TEST(LabelLookAheadFstTest, WritesItsRenumberingWhereASettingSays) {
  const std::string path =
      testing::TempDir() + "/relabel_pairs." + std::to_string(getpid()) + ".txt";
  Settings().relabel_input_pairs_file = path;
  const StdILabelLookAheadFst fst(MakeFst({{0, 1, 5, 1}}, {{1, 0}}));
  Settings().relabel_input_pairs_file.clear();
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "5\t1\n1\t3\n2\t3\n");
  std::remove(path.c_str());
  host::LogCapture log;
  EXPECT_FALSE(WriteIntPairs("/nonexistent/folder/pairs", {}));
  EXPECT_TRUE(log.Contains("WriteIntPairs: Can't open file: /nonexistent/folder/pairs"));
}

TEST(LabelLookAheadFstTest, LogTypesReadBackWhatTheyWrite) {
  std::mt19937 random(12);
  const VectorFst<LogArc> source = WithArcType<LogArc>(SortedByInput(RandomFst(random, {6, 3, 3})));
  const InputLabelLookAheadFst<LogArc> input(source);
  const OutputLabelLookAheadFst<LogArc> output(source);
  const ArcLookAheadFst<LogArc> arc(source);
  for (const Fst<LogArc>* fst : std::vector<const Fst<LogArc>*>{&input, &output, &arc}) {
    const auto read = ReadImage<LogArc>(FileImage(*fst));
    ASSERT_NE(read, nullptr) << fst->Type();
    EXPECT_EQ(read->Type(), fst->Type());
    EXPECT_EQ(Describe(*read), Describe(*fst));
  }
  EXPECT_EQ(input.InitMatcher(kMatchInput)->Flags(), 1744u);
}

}  // namespace
}  // namespace nlp_fst
