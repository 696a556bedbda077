#include "vocalis/textnorm/base/grm_algorithm.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/host_log.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/iterators.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

using namespace nlp_fst::rules;

struct Step : GrmAlgorithm {
  explicit Step(const std::string& name = "step") : GrmAlgorithm(name) {}
};

TEST(GrmAlgorithm, NeedsAManagerAndItsRuleOnlyWhenItRequiresOne) {
  Step free_step;
  EXPECT_TRUE(free_step.Init());
  EXPECT_FALSE(free_step.IsInitialized());
  EXPECT_TRUE(free_step.CheckOptionalRule(""));

  const host::LogCapture log;
  Step step;
  step.SetRequiredRule("RULE");
  EXPECT_FALSE(step.Init());
  EXPECT_TRUE(log.Contains("No grammar manager supplied!"));
  const auto grammar = MakeGrammar({{"OTHER", Copy("a")}});
  step.SetGrmManager(grammar.get());
  EXPECT_FALSE(step.Init());
  EXPECT_TRUE(log.Contains("Grammar must contain FST \"RULE\""));
  EXPECT_FALSE(step.CheckRule("RULE"));
  EXPECT_TRUE(log.Contains("Grammar doesn't contain required rule RULE"));
}

TEST(GrmAlgorithm, CompilesTextsIntoByteAcceptors) {
  // Bytes of 0x80 and above are labels 128 to 255, never negative.
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"ab", {97, 98}},
      {"", {}},
      {"\xe3\x81\x82", {0xe3, 0x81, 0x82}},
  };
  for (const auto& [text, labels] : cases) {
    SCOPED_TRACE(text);
    nlp_fst::StdVectorFst fst;
    ASSERT_TRUE(GrmAlgorithm::CompileString(text, &fst));
    ASSERT_EQ(fst.NumStates(), static_cast<int>(labels.size()) + 1);
    EXPECT_EQ(fst.Start(), 0);
    for (size_t i = 0; i < labels.size(); ++i) {
      const nlp_fst::StdArc arc = nlp_fst::Arcs(fst, static_cast<int>(i)).Value();
      EXPECT_EQ(arc.ilabel, labels[i]);
      EXPECT_EQ(arc.olabel, labels[i]);
      EXPECT_EQ(arc.nextstate, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(fst.Final(static_cast<int>(labels.size())), nlp_fst::TropicalWeight::One());
    std::string printed;
    EXPECT_TRUE(GrmAlgorithm::PrintOutput(fst, &printed));
    EXPECT_EQ(printed, text);
  }
}

TEST(GrmAlgorithm, DiagnosticsAreTheUtterancesRecordOnlyWhenAskedFor) {
  Step first("first");
  Step second("second");
  Utterance utterance;
  EXPECT_EQ(GetTextnormDiagnostics(&first, &utterance, false), nullptr);
  EXPECT_FALSE(utterance.has_diagnostics());
  TextnormDiagnostics* record = GetTextnormDiagnostics(&first, &utterance, true);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, utterance.mutable_diagnostics()->mutable_textnorm());
  EXPECT_EQ(GetTextnormDiagnostics(&second, &utterance, true), record);
  EXPECT_EQ(GetTextnormDiagnostics(nullptr, &utterance, true), record);
}

TEST(GrmAlgorithm, RecordsApplicationsByComponent) {
  const auto grammar = MakeGrammar({{"UPPER", Closure(Union({Cross("a", "A"), Cross("b", "B")}))}});
  Step first("first");
  Step second("second");
  first.SetGrmManager(grammar.get());
  second.SetGrmManager(grammar.get());
  ASSERT_TRUE(first.Init() && second.Init());
  TextnormDiagnostics record;
  std::string output;
  EXPECT_TRUE(first.RewriteString("UPPER", "ab", &output, &record));
  nlp_fst::StdVectorFst input;
  GrmAlgorithm::CompileString("ba", &input);
  nlp_fst::StdVectorFst result;
  EXPECT_TRUE(first.ApplyRule("UPPER", GrmCore::Relabel::kIfPossible, input, &result, &record));
  EXPECT_TRUE(second.RewriteFst("UPPER", input, &result, &record));
  GrmAlgorithm::CompileString("c", &input);
  EXPECT_FALSE(first.RewriteFst("UPPER", input, &result, &record));

  ASSERT_EQ(record.stream_diagnostics_size(), 3);
  EXPECT_EQ(record.stream_diagnostics(0).component(), "first");
  EXPECT_EQ(record.stream_diagnostics(0).operation_size(), 2);
  EXPECT_EQ(record.stream_diagnostics(1).component(), "second");
  const auto& applied = record.stream_diagnostics(0).operation(1).grm_application_diagnostic();
  EXPECT_EQ(applied.input(), "ba");
  EXPECT_EQ(applied.result(), "BA");
  const auto& refused = record.stream_diagnostics(2).operation(0).grm_application_diagnostic();
  EXPECT_FALSE(refused.accepted());
  EXPECT_FALSE(refused.has_result());
  EXPECT_EQ(refused.input(), "c");
  EXPECT_EQ(refused.input_paths_size(), 0);

  const host::LogCapture log;
  EXPECT_FALSE(first.ApplyRule("UPPER", GrmCore::Relabel::kRequired, input, &result, &record));
  EXPECT_TRUE(log.Contains("Failed to relabel input FST (unknown type: vector)."));
}

TEST(RecursiveDiagnostics, NestsLaterOperationsAndDropsAnEmptyRecord) {
  TextnormDiagnostics record;
  {
    const RecursiveDiagnostics outer("chain", &record);
    CodeDiagnostic("member", &record) << "inner "
                                      << "line";
    { const RecursiveDiagnostics empty("quiet", &record); }
  }
  CodeDiagnostic("chain", &record) << "after";
  ASSERT_EQ(record.stream_diagnostics_size(), 1);
  const StreamDiagnostics& chain = record.stream_diagnostics(0);
  ASSERT_EQ(chain.operation_size(), 2);
  const TextnormDiagnostics& nested = chain.operation(0).recursive_diagnostic();
  ASSERT_EQ(nested.stream_diagnostics_size(), 1);
  EXPECT_EQ(nested.stream_diagnostics(0).component(), "member");
  EXPECT_EQ(nested.stream_diagnostics(0).operation(0).code_diagnostic(), "inner line");
  EXPECT_EQ(nested.stream_diagnostics(0).operation_size(), 1) << "The empty record is gone.";
  EXPECT_EQ(chain.operation(1).code_diagnostic(), "after");
  EXPECT_FALSE(record.append_recursively());
}

// Closing empties the holder, so the end of the scope closes nothing more: not a record opened
// after the early close, and with no error line.
TEST(RecursiveDiagnostics, ClosesOnceWhenEndedBeforeItsScope) {
  TextnormDiagnostics record;
  const host::LogCapture log;
  {
    std::optional<RecursiveDiagnostics> first;
    first.emplace("chain", &record);
    CodeDiagnostic("member", &record) << "inside";
    EndRecursiveDiagnostics(&*first);
    EXPECT_FALSE(record.append_recursively());
    CodeDiagnostic("chain", &record) << "outside";
    const RecursiveDiagnostics second("chain", &record);
    first.reset();
    EXPECT_TRUE(record.append_recursively()) << "The later record is still open.";
    CodeDiagnostic("member", &record) << "later";
  }
  EXPECT_TRUE(log.entries().empty());
  ASSERT_EQ(record.stream_diagnostics_size(), 1);
  const StreamDiagnostics& chain = record.stream_diagnostics(0);
  ASSERT_EQ(chain.operation_size(), 3);
  const auto nested_line = [&](int k) {
    const TextnormDiagnostics& nested = chain.operation(k).recursive_diagnostic();
    return nested.stream_diagnostics_size() == 1 &&
                   nested.stream_diagnostics(0).component() == "member" &&
                   nested.stream_diagnostics(0).operation_size() == 1
               ? nested.stream_diagnostics(0).operation(0).code_diagnostic()
               : std::string("<no nested line>");
  };
  EXPECT_EQ(nested_line(0), "inside");
  EXPECT_EQ(chain.operation(1).code_diagnostic(), "outside");
  EXPECT_EQ(nested_line(2), "later");

  RecursiveDiagnostics unused("chain", nullptr);
  EndRecursiveDiagnostics(&unused);
  EXPECT_EQ(record.stream_diagnostics_size(), 1);
}

// A record marked for nesting whose last entry holds no nested record is written at the level
// reached, and the broken mark is reported once for each entry.
TEST(RecursiveDiagnostics, ReportsABrokenNestingMarkOncePerEntry) {
  const auto count = [](const host::LogCapture& log, std::string_view text) {
    int found = 0;
    for (const host::LogEntry& entry : log.entries()) {
      found += entry.text.find(text) != std::string::npos;
    }
    return found;
  };
  TextnormDiagnostics record;
  record.set_append_recursively(true);
  const host::LogCapture log;
  { const RecursiveDiagnostics scope("chain", &record); }
  EXPECT_EQ(count(log, "but noStreamDiagnostics protos present!"), 1);
  EXPECT_EQ(record.stream_diagnostics_size(), 0) << "The empty nested record is removed again.";

  TextnormDiagnostics flat;
  CodeDiagnostic("step", &flat) << "line";
  flat.set_append_recursively(true);
  const host::LogCapture second;
  CodeDiagnostic("step", &flat) << "next";
  EXPECT_EQ(count(second, "has no recursive TextnormDiagnostics!"), 1);
  ASSERT_EQ(flat.stream_diagnostics_size(), 1);
  EXPECT_EQ(flat.stream_diagnostics(0).operation(1).code_diagnostic(), "next");
}

}  // namespace
}  // namespace speech::tts
