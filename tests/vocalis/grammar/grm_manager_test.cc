#include "vocalis/grammar/grm_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/framework/file/memory_file_resource.h"
#include "vocalis/fst/algorithms/strings/utf8_labels.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/compact/compact_fst.h"
#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/lookahead/fast_log_accumulator.h"
#include "vocalis/grammar/far_reader.h"
#include "vocalis/grammar/fst_loader.h"
#include "vocalis/grammar/paren_rules.h"

namespace speech::tts {
namespace {

using namespace std::string_literals;
using namespace nlp_fst;
using namespace nlp_fst::rules;

Rule SpellDigits() {
  return Closure(rules::Union({Cross("12", "twelve"), Cross("1", "one", 1), Cross("2", "two", 1),
                               CopyAnyExcept("0123456789")}));
}

bool Load(GrmManager* manager, const std::string& image) {
  MemoryFileResourceImpl resource(image.data(), image.size());
  return manager->LoadArchive(&resource);
}

std::string Rewritten(const GrmManager& manager, const std::string& rule, const std::string& text,
                      const std::string& parens = "") {
  std::string output = "unchanged";
  const bool rewritten = manager.Rewrite(rule, text, &output, parens);
  EXPECT_EQ(rewritten, output != "unchanged");
  return output;
}

TEST(GrmManagerTest, AnArchiveFromAFileResourceRewritesText) {
  GrmManager manager;
  ASSERT_TRUE(Load(
      &manager, ArchiveImage({{"DIGITS", StdConstFst(SpellDigits())}, {"DROP", Cross("x", "")}})));
  EXPECT_TRUE(manager.GetFst("DIGITS")->Properties(kILabelSorted, false));
  EXPECT_EQ(Rewritten(manager, "DIGITS", "2 \xC3\xA9 12, 21"), "two \xC3\xA9 twelve, twoone");
  EXPECT_EQ(Rewritten(manager, "DROP", "x"), "");
  EXPECT_EQ(Rewritten(manager, "DIGITS", "3"), "unchanged");

  StdVectorFst lattice;
  ASSERT_TRUE(manager.Rewrite("DIGITS", "12", &lattice));
  EXPECT_EQ(RelationOf(lattice).size(), 2u);
  ASSERT_TRUE(manager.Rewrite("DIGITS", "3", &lattice));
  EXPECT_EQ(lattice.NumStates(), 0);
}

TEST(GrmManagerTest, MissingRulesAreNamedInTheLog) {
  const auto manager = MakeGrammar({{"A", Copy("a")}});
  manager->SetFst("GONE", nullptr);
  host::LogCapture log;
  StdVectorFst output = Copy("old");
  EXPECT_FALSE(manager->Rewrite("GONE", Copy("a"), &output));
  EXPECT_FALSE(manager->Rewrite("A", Copy("a"), &output, "P"));
  EXPECT_FALSE(manager->Rewrite("A", Copy("a"), &output, "", "M"));
  EXPECT_EQ(Describe(output), Describe(Copy("old")));
  EXPECT_TRUE(log.Contains("Rule GONE not found."));
  EXPECT_TRUE(log.Contains("PDT parentheses rule P not found."));
  EXPECT_TRUE(log.Contains("MPDT assignments rule M not found."));
}

TEST(GrmManagerTest, PushdownRulesTakeTheirParenthesesFromOtherRules) {
  // As many b as a, with the bytes 1 and 2 as parentheses.
  const Rule nested = Concatenate({Closure(Cross("a\1", "<")), Closure(Cross("\2b", "\2>"))});
  const auto manager = MakeGrammar({{"NESTED", nested},
                                    {"PARENS", rules::Union({Cross("\1", "\2"), Cross("", "\7")})},
                                    {"EQUAL", Cross("\1", "\1")},
                                    {"STACK_2", Cross("\1", "\2")},
                                    {"STACK_3", Cross("\1", "\3")},
                                    {"NO_STACK", Cross("\5", "\1")}});
  host::LogCapture log;
  EXPECT_EQ(Rewritten(*manager, "NESTED", "aaabbb", "PARENS"), "<<<>>>");
  EXPECT_EQ(Rewritten(*manager, "NESTED", "aaabb", "PARENS"), "unchanged");
  EXPECT_TRUE(log.Contains("PdtCompose: left parenthesis corresponding to 7 is null"));
  EXPECT_EQ(Rewritten(*manager, "NESTED", "ab", "EQUAL"), "unchanged");
  EXPECT_TRUE(log.Contains("left parenthesis 1 is identical to right parenthesis 1"));

  StdVectorFst lattice;
  EXPECT_FALSE(manager->Rewrite("NESTED", Copy("ab"), &lattice, "PARENS", "STACK_3"));
  EXPECT_FALSE(manager->Rewrite("NESTED", Copy("ab"), &lattice, "PARENS", "NO_STACK"));
  EXPECT_TRUE(log.Contains("MPdtCompose: left parenthesis 1 has no stack assignment."));
  ASSERT_TRUE(manager->Rewrite("NESTED", Copy("ab"), &lattice, "PARENS", "STACK_2"));
  EXPECT_EQ(RelationOf(lattice), (Relation{{{{'a', 'b'}, {'<', '>'}}, 0}}));
}

// Whether a rewrite of a transducer into `Output` can be given a rule of stack assignments.
template <class Output, class = void>
struct TakesAssignmentsRule : std::false_type {};
template <class Output>
struct TakesAssignmentsRule<
    Output, std::void_t<decltype(std::declval<const GrmManager&>().Rewrite(
                ""s, std::declval<const StdFst&>(), std::declval<Output*>(), ""s, ""s))>>
    : std::true_type {};

// Two stacks are for rewrites into a transducer; a rewrite into text has one at the most.
static_assert(TakesAssignmentsRule<StdVectorFst>::value);
static_assert(!TakesAssignmentsRule<std::string>::value);

TEST(GrmManagerTest, ThreadsShareACompactRule) {
  Rule rule = Closure(rules::Union({Cross("a", "bc"), Copy(" ")}));
  SortArcsByLabel(&rule, ArcOrder::kByInput);
  const auto manager = MakeGrammar({{"R", CompactFst<StdArc, UnweightedCompactor<StdArc>>(rule)}});
  EXPECT_EQ(manager->GetFst("R")->Type(), "compact_unweighted");
  std::vector<std::thread> threads(4);
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < 50; ++i) EXPECT_EQ(Rewritten(*manager, "R", "a aa"), "bc bcbc");
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(GrmManagerTest, ADamagedArchiveLeavesTheOldRulesOrReplacesThemAll) {
  const std::string image = ArchiveImage({{"A", Cross("a", "x")}, {"B", Cross("b", "y")}});
  std::string second_entry_broken = image;
  second_entry_broken[image.rfind("vector")] = 'w';
  const auto manager = MakeGrammar({{"OLD", Copy("o")}});
  host::LogCapture log;
  EXPECT_FALSE(Load(manager.get(), second_entry_broken));
  EXPECT_TRUE(log.Contains("Failed to open FAR from \"buffer\"!"));
  EXPECT_EQ(manager->GetFst("A"), nullptr);
  EXPECT_NE(manager->GetFst("OLD"), nullptr);

  // A later entry cut short has the header reader's line alone.
  std::string second_entry_cut = image;
  second_entry_cut[image.rfind("vector") - 1] = '\x7F';
  host::LogCapture cut_log;
  EXPECT_FALSE(Load(manager.get(), second_entry_cut));
  EXPECT_TRUE(cut_log.Contains("FstHeader::Read: Read failed"));
  EXPECT_FALSE(cut_log.Contains("Error reading entry for key"));

  test_support::ForEachDamagedCopy(
      image,
      [](const std::string& damaged) {
        const auto manager = MakeGrammar({{"OLD", Copy("o")}});
        const bool loaded = Load(manager.get(), damaged);
        EXPECT_EQ(manager->GetFst("OLD") == nullptr, loaded);
        std::string output;
        manager->Rewrite("A", "a", &output);
      },
      4096);
}

TEST(FarReaderTest, FollowsTheIndexOfAHandWrittenArchive) {
  const std::string fst = FileImage(Copy("x"));
  const auto int64_bytes = [](int64_t n) { return std::string(reinterpret_cast<char*>(&n), 8); };
  const std::string preamble = "\x5C\xF3\xB2\x7E\1\0\0\0"s;
  std::istringstream stream(preamble + "\1\0\0\0b"s + fst + "\2\0\0\0aa"s + fst +
                            int64_bytes(13 + fst.size()) + int64_bytes(8) + int64_bytes(2));
  const auto reader = STTableFarStreamReader::Open(stream);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(Describe(*reader->ReleaseFst()), Describe(Copy("x")));
  EXPECT_EQ(reader->GetFst(), nullptr);
  // The rest of the walk goes through the archive interface.
  FarReader<nlp_fst::StdArc>& archive = *reader;
  EXPECT_EQ(archive.ArchiveType(), 1);
  EXPECT_TRUE(archive.Find("aa"));
  EXPECT_FALSE(archive.Find("b"));
  archive.Next();
  EXPECT_EQ(archive.GetKey(), "b");
  archive.Next();
  EXPECT_TRUE(archive.Done());
  EXPECT_FALSE(archive.Error());
  archive.Reset();
  EXPECT_EQ(archive.GetKey(), "aa");
  EXPECT_NE(archive.GetFst(), nullptr);

  std::istringstream empty(preamble + int64_bytes(0));
  EXPECT_TRUE(STTableFarStreamReader::Open(empty)->Done());
  host::LogCapture log;
  for (const std::string& refused :
       {preamble + int64_bytes(1LL << 40), preamble + int64_bytes(-1), fst}) {
    std::istringstream bad(refused);
    EXPECT_EQ(STTableFarStreamReader::Open(bad), nullptr);
  }
  EXPECT_TRUE(log.Contains("Wrong file type! expecting \"2125656924\", got \"2125659606\"!"));
}

// An offset is followed wherever it points: the entry found there is read, and fails as any
// damaged entry does, under the line of the step that met it.
TEST(FarReaderTest, ReadsAnEntryWhereverItsOffsetPoints) {
  const std::string fst = FileImage(Copy("x"));
  const auto int64_bytes = [](int64_t n) { return std::string(reinterpret_cast<char*>(&n), 8); };
  const std::string preamble = "\x5C\xF3\xB2\x7E\1\0\0\0"s;
  const std::string entry = "\2\0\0\0aa"s + fst;
  const int64_t index_offset = 8 + entry.size();

  // The second offset names the index itself: the first entry still reads.
  std::istringstream into_index(preamble + entry + int64_bytes(8) + int64_bytes(index_offset) +
                                int64_bytes(2));
  const auto reader = STTableFarStreamReader::Open(into_index);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetKey(), "aa");
  reader->Next();
  EXPECT_TRUE(reader->Error());

  const struct {
    int64_t first_offset;
    const char* line;
  } cases[] = {
      {0, "Error reading entry for key"},  // The magic is taken for the key's length.
      {-5, "Error reading file!"},         // The stream cannot seek there.
  };
  for (const auto& c : cases) {
    std::istringstream stream(preamble + entry + int64_bytes(c.first_offset) + int64_bytes(1));
    host::LogCapture log;
    EXPECT_EQ(STTableFarStreamReader::Open(stream), nullptr) << c.first_offset;
    EXPECT_TRUE(log.Contains(c.line)) << c.first_offset;
  }
}

TEST(FstLoaderTest, ReadsAnyRegisteredTypeFromAResource) {
  const std::string image = FileImage(StdConstFst(SpellDigits()), true);
  MemoryFileResourceImpl whole(image.data(), image.size());
  EXPECT_EQ(Describe(*LoadFstFromResource(&whole)), Describe(SpellDigits()));
  host::LogCapture log;
  MemoryFileResourceImpl cut(image.data(), image.size() - 1);
  EXPECT_EQ(LoadFstFromResource(&cut), nullptr);
  EXPECT_TRUE(log.Contains("Failed to load FST from \"buffer\""));
}

// The arcs are read in order, and a refused pair ends the reading at its arc.
TEST(ParenRulesTest, ARefusedPairEndsTheListAtItsArc) {
  StdVectorFst rule;
  rule.AddState();
  rule.SetStart(0);
  rule.SetFinal(rule.AddState());
  for (const auto& [open, close] :
       {std::pair(1, 2), std::pair(0, 6), std::pair(3, 3), std::pair(0, 7)}) {
    rule.AddArc(0, StdArc(open, close, TropicalWeight::One(), 1));
  }
  host::LogCapture log;
  ParenPairs parens;
  EXPECT_FALSE(MakeParensPairVector(rule, &parens));
  EXPECT_EQ(parens, (ParenPairs{{1, 2}}));
  EXPECT_TRUE(log.Contains("PdtCompose: left parenthesis corresponding to 6 is null"));
  EXPECT_TRUE(log.Contains("PdtCompose: left parenthesis 3 is identical to right parenthesis 3"));
  EXPECT_FALSE(log.Contains("corresponding to 7"));
}

// Each line of the grammar side starts with the name of the unit that readers of the log know it
// by, and its line number.
TEST(GrammarLogTest, EachUnitLogsUnderItsOwnName) {
  const auto source_of = [](const host::LogCapture& log, const std::string& fragment) {
    for (const host::LogEntry& entry : log.entries()) {
      if (entry.text.find(fragment) != std::string::npos) {
        return entry.text.substr(0, entry.text.find(':'));
      }
    }
    return std::string("(no line)");
  };
  const auto manager = MakeGrammar({{"A", Copy("a")}});
  const struct {
    std::function<void()> call;
    const char* fragment;
    const char* source;
  } cases[] = {
      {[] {
         std::istringstream not_an_archive("not an archive at all");
         STTableFarStreamReader::Open(not_an_archive);
       },
       "Wrong file type!", "sttable_stream_reader"},
      {[&] {
         std::string output;
         static_cast<const GrmManagerSpec<nlp_fst::StdArc>&>(*manager).Rewrite("MISSING", "a",
                                                                               &output);
       },
       "Rule MISSING not found.", "abstract-grm-manager"},
      {[&] { Load(manager.get(), "not an archive at all"); }, "Failed to open FAR from",
       "grm-manager.h"},
      {[&] { static_cast<AbstractGrmManager<nlp_fst::StdArc>&>(*manager).ExportFar("x.far"); },
       "We don't export FARs", "grm-manager.h"},
      {[] {
         const std::string nothing;
         MemoryFileResourceImpl empty(nothing.data(), 0);
         LoadFstFromResource(&empty);
       },
       "Failed to load FST from", "compact_fst"},
      {[] {
         ParenPairs parens;
         MakeParensPairVector(Cross("", "b"), &parens);
       },
       "PdtCompose: left parenthesis corresponding to ", "make-parens-pair-vector"},
      {[] {
         std::vector<Label> labels;
         UTF8StringToLabels("\x80", &labels);
       },
       "UTF8StringToLabels: Continuation byte as lead byte", "icu-inl"},
      {[] {
         std::string text;
         LabelsToUTF8String({-1}, &text);
       },
       "LabelsToUTF8String: Invalid character found: -1", "icu-inl"},
      {[] { FastLogAccumulator<StdArc>(5, 10).Init(Copy("a")); },
       "FastLogAccumulator: Initialization error", "accumulator-inl"},
  };
  for (const auto& c : cases) {
    host::LogCapture log;
    c.call();
    EXPECT_EQ(source_of(log, c.fragment), c.source) << c.fragment;
  }
}

}  // namespace
}  // namespace speech::tts
