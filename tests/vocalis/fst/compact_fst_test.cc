#include "vocalis/fst/compact/compact_fst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/io/registry.h"

namespace nlp_fst {
namespace {

using Acceptor8 = CompactFst<StdArc, AcceptorCompactor<StdArc>, uint8_t>;
using String8 = CompactFst<StdArc, StringCompactor<StdArc>, uint8_t>;

StdVectorFst Chain(int num_states) {
  std::vector<ArcRow> arcs;
  for (StateId s = 0; s + 1 < num_states; ++s) arcs.push_back({s, s + 1, s, s});
  return MakeFst(arcs, {{num_states - 1, 0}});
}

void ExpectEmptyAndInError(const StdFst& fst) {
  EXPECT_TRUE(fst.Properties(kError, true));
  EXPECT_EQ(Describe(fst), "start -1\n");
  EXPECT_TRUE(ReadImage(FileImage(fst))->Properties(kError, false));
}

TEST(CompactFstTest, PositionsFillTheirWidthAndDoNotWrap) {
  EXPECT_EQ(Describe(*ReadImage(FileImage(Acceptor8(Chain(255))))), Describe(Chain(255)));
  EXPECT_EQ(Describe(*ReadImage(FileImage(String8(Chain(256))))), Describe(Chain(256)));
  ExpectEmptyAndInError(Acceptor8(Chain(256)));
  ExpectEmptyAndInError(String8(Chain(257)));
}

TEST(CompactFstTest, RefusesTransducersOfTheWrongShape) {
  host::LogCapture log;
  const Acceptor8 not_an_acceptor(MakeFst({{0, 1, 1, 2}}, {{1, 0}}));
  const String8 weighted(MakeFst({{0, 1, 1, 1}}, {{1, 2.0}}));
  for (const StdFst* refused :
       {static_cast<const StdFst*>(&not_an_acceptor), static_cast<const StdFst*>(&weighted)}) {
    EXPECT_TRUE(refused->Properties(kError, true));
    EXPECT_TRUE(ReadImage(FileImage(*refused))->Properties(kError, false));
    // Those of the empty transducer that it shows, and the error.
    EXPECT_EQ(refused->Properties(kFstProperties, false), kNullProperties | kExpanded | kError);
    // It has no start and counts no state, while its state iterator walks the two states that
    // its store holds.
    EXPECT_EQ(refused->Start(), kNoStateId);
    EXPECT_EQ(CountStates(*refused), 0);
    int walked = 0;
    for (StateIterator states(*refused); !states.Done(); states.Next()) ++walked;
    EXPECT_EQ(walked, 2);
  }
  EXPECT_TRUE(log.Contains("CompactFstImpl: Input Fst incompatible with compactor"));
  EXPECT_FALSE(log.Contains("DefaultCompactStore"));
  ExpectEmptyAndInError(String8(MakeFst({{0, 1, 1, 1}, {0, 1, 2, 2}}, {{1, 0}})));
  ExpectEmptyAndInError(Acceptor8(MakeFst({{0, 1, kNoLabel, kNoLabel}}, {{1, 0}})));
  EXPECT_TRUE(log.Contains("DefaultCompactStore: Compactor incompatible with Fst"));
}

// A file has no compactor section: the header and tables are followed by the store.
TEST(CompactFstTest, CompactorsWriteNothingAndSucceed) {
  const auto writes_nothing = [](const auto& compactor) {
    std::ostringstream stream;
    return compactor.Write(stream) && stream.str().empty();
  };
  EXPECT_TRUE(writes_nothing(AcceptorCompactor<StdArc>()));
  EXPECT_TRUE(writes_nothing(StringCompactor<LogArc>()));
  EXPECT_TRUE(writes_nothing(UnweightedAcceptorCompactor<StdArc>()));
  EXPECT_TRUE(writes_nothing(UnweightedCompactor<StdArc>()));
  EXPECT_TRUE(writes_nothing(WeightedStringCompactor<LogArc>()));
}

// Each compactor names itself with one string for the process, the same at every call.
TEST(CompactFstTest, EachCompactorHasOneTypeString) {
  const auto one_string = [](const auto& compactor, const char* name) {
    const std::string& first = compactor.Type();
    return &first == &compactor.Type() && first == name;
  };
  EXPECT_TRUE(one_string(AcceptorCompactor<StdArc>(), "acceptor"));
  EXPECT_TRUE(one_string(StringCompactor<LogArc>(), "string"));
  EXPECT_TRUE(one_string(UnweightedAcceptorCompactor<StdArc>(), "unweighted_acceptor"));
  EXPECT_TRUE(one_string(UnweightedCompactor<LogArc>(), "unweighted"));
  EXPECT_TRUE(one_string(WeightedStringCompactor<StdArc>(), "weighted_string"));
  EXPECT_NE(&AcceptorCompactor<StdArc>::Type(), &AcceptorCompactor<LogArc>::Type());
}

// Asked for the labels alone, a compactor still gives the whole arc.
TEST(CompactFstTest, ExpandFillsEveryFieldWhateverIsAsked) {
  const StdArc arc(3, 3, 1.5f, 4);
  EXPECT_EQ(AcceptorCompactor<StdArc>().Expand(2, {3, 1.5f, 4}, kArcILabelValue), arc);
  EXPECT_EQ(WeightedStringCompactor<StdArc>().Expand(3, {3, 1.5f}, kArcOLabelValue), arc);
  EXPECT_EQ(StringCompactor<StdArc>().Expand(3, 3, kArcILabelValue), StdArc(3, 3, 0.0f, 4));
  EXPECT_EQ(UnweightedAcceptorCompactor<StdArc>().Expand(2, {3, 4}, kArcWeightValue),
            StdArc(3, 3, 0.0f, 4));
  EXPECT_EQ(UnweightedCompactor<StdArc>().Expand(2, {3, 5, 4}, kArcNextStateValue),
            StdArc(3, 5, 0.0f, 4));
}

// An acceptor compactor that keeps the fields each Expand was asked for.
struct AskedFieldsCompactor : AcceptorCompactor<StdArc> {
  StdArc Expand(StateId s, const Element& e, uint32_t flags = kArcValueFlags) const {
    asked.push_back(flags);
    return AcceptorCompactor<StdArc>::Expand(s, e, flags);
  }
  static std::vector<uint32_t> asked;
};
std::vector<uint32_t> AskedFieldsCompactor::asked;

// The arc iterator tells the compactor which fields its caller reads.
TEST(CompactFstTest, TheArcIteratorHandsItsFlagsToExpand) {
  const CompactFst<StdArc, AskedFieldsCompactor, uint8_t> fst(Chain(3), AskedFieldsCompactor());
  ArcIterator<CompactFst<StdArc, AskedFieldsCompactor, uint8_t>> arcs(fst, 0);
  AskedFieldsCompactor::asked.clear();
  arcs.SetFlags(kArcILabelValue, kArcValueFlags);
  EXPECT_EQ(arcs.Value(), StdArc(0, 0, 0.0f, 1));
  EXPECT_EQ(AskedFieldsCompactor::asked, std::vector<uint32_t>{kArcILabelValue});
}

TEST(CompactFstTest, ADefaultTransducerIsEmptyAndUsable) {
  const Acceptor8 fst;
  EXPECT_EQ(fst.Properties(kFstProperties, false), kNullProperties | kExpanded);
  EXPECT_EQ(Describe(*ReadImage(FileImage(fst))), "start -1\n");
}

TEST(CompactFstTest, MatchingLeavesTheCacheEmpty) {
  const Acceptor8 fst(Chain(5));
  const auto matcher = MakeMatcher<StdArc>(fst, kMatchInput);
  matcher->SetState(2);
  ASSERT_TRUE(matcher->Find(2));
  EXPECT_EQ(matcher->Value(), StdArc(2, 2, 0, 3));
  EXPECT_EQ(fst.impl().cache_store().num_cached_states(), 0u);
}

TEST(CompactFstTest, EveryWidthOfEveryCompactorIsRegisteredUnderItsName) {
  // An unweighted string acceptor, which every compactor can hold.
  const StdVectorFst source = MakeFst({{0, 1, 1, 1}, {1, 2, 2, 2}}, {{2, 0.0f}});
  for (const char* width : {"8", "16", "", "64"}) {
    for (const char* compactor :
         {"acceptor", "string", "unweighted_acceptor", "unweighted", "weighted_string"}) {
      const std::string type = std::string("compact") + width + "_" + compactor;
      SCOPED_TRACE(type);
      const auto std_converter = FstRegister<StdArc>::GetRegister().GetConverter(type);
      ASSERT_NE(std_converter, nullptr);
      EXPECT_EQ(std_converter(source)->Type(), type);
      EXPECT_NE(FstRegister<LogArc>::GetRegister().GetConverter(type), nullptr);
    }
  }
}

}  // namespace
}  // namespace nlp_fst
