#include "vocalis/synthesis/hmm/diagnostics/hmm_diagnostics.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/hmm_voice/tiny_hmm_voice.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/framework/file/simple_file_resource.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using ::testing::HasSubstr;

// Two three-state models whose middle states are voiced.
ModelList TwoModels(const SynthesisControlParams* control) {
  ModelList list;
  const int durations[2][3] = {{5, 10, 5}, {8, 8, 8}};
  for (int m = 0; m < 2; ++m) {
    auto model = std::make_unique<Model>(3, control);
    model->set_name(m == 0 ? "^sil-a+b=" : "^a-b+sil=");
    for (int s = 0; s < 3; ++s) {
      model->state(s).duration = durations[m][s];
      model->state(s).voiced = s == 1;
      model->state(s).mcp_pdf_index = 10 * m + s;
      model->state(s).lf0_pdf_index = 20 + s;
    }
    float carry = 0;
    model->SetDurations(durations[m][0] + durations[m][1] + durations[m][2], 0, nullptr, &carry);
    list.total_states += 3;
    list.total_frames += model->total_duration();
    list.models.push_back(std::move(model));
  }
  return list;
}

TEST(HmmDiagnosticsTest, DurationsAreALinePerModel) {
  const SynthesisControlParams control;
  const ModelList models = TwoModels(&control);
  const HmmDebugger debugger(&models, &control, nullptr);
  EXPECT_EQ(BytesWrittenBy([&](auto& file) { return debugger.WriteDurations(file); }),
            "^sil-a+b= 3   5 0  10 1   5 0\n^a-b+sil= 3   8 0   8 1   8 0\n");
  HmmDiagsProto diagnostics;
  ASSERT_TRUE(debugger.FillDiagnostics(&diagnostics));
  ASSERT_EQ(diagnostics.model_size(), 2);
  EXPECT_EQ(diagnostics.model(0).name(), "^sil-a+b=");
  ASSERT_EQ(diagnostics.model(0).state_size(), 3);
  EXPECT_EQ(diagnostics.model(0).state(1).num_frames(), 10);
  EXPECT_TRUE(diagnostics.model(0).state(1).voiced());
  EXPECT_FALSE(diagnostics.model(1).state(2).voiced());
  // Full-context labels run long; they are written whole.
  ModelList long_label = TwoModels(&control);
  const std::string label(700, 'x');
  long_label.models[0]->set_name(label);
  EXPECT_THAT(BytesWrittenBy([&](auto& file) {
                return HmmDebugger(&long_label, &control, nullptr).WriteDurations(file);
              }),
              ::testing::StartsWith(label + " 3   5 0"));
}

TEST(HmmDiagnosticsTest, TheReportShowsSettingsStatesAndTreePaths) {
  const SynthesisControlParams control;  // 16000 Hz, 80 samples a frame.
  const ModelList models = TwoModels(&control);
  TreeTraces traces;
  for (const char* stream : {"f0", "mcp"}) {
    for (int m = 0; m < 2; ++m) {
      traces[stream].push_back({"", {{{"C-a", true}, {"R-sil", false}}, {}, {}}});
    }
  }
  const std::string report = BytesWrittenBy(
      [&](auto& file) { return HmmDebugger(&models, &control, &traces).WriteReport(file); });
  EXPECT_THAT(report,
              HasSubstr("frame period                           -> 80(point) 5.00(msec)\n"));
  EXPECT_THAT(report, HasSubstr("number of HMMs        -> 2\nnumber of HMM states  -> 6\n"
                                "length of this speech -> 0.220 sec. (44 frames)\n\n"));
  EXPECT_THAT(report, HasSubstr("2: ^a-b+sil= \n            duration -> 24 \n"));
  EXPECT_THAT(report, HasSubstr("  0-state : spectrum -> 10    f0 -> 20     0.100--0.140(sec)   "
                                "8(frame)   unvoiced\n  F0\n    yes\t- C-a\n    no\t- R-sil\n\n"
                                "  MCP\n    yes\t- C-a\n    no\t- R-sil\n\n"));
  EXPECT_THAT(report, HasSubstr("  1-state : spectrum -> 1     f0 -> 21     0.025--0.075(sec)  "
                                "10(frame)   voiced\n  F0\n\n  MCP\n\n"));
  EXPECT_EQ(FormatTracePath({{"C-a", true}, {"R-sil", false}}),
            "    yes\t- C-a\n    no\t- R-sil\n");
  // A trace that misses a model.
  traces["mcp"].pop_back();
  const test_support::TempFolder folder;
  auto file = tts::SimpleFileResource::Open(folder.path() + "/report", tts::FileResource::kWrite);
  ASSERT_NE(file, nullptr);
  EngineLogCapture log;
  EXPECT_FALSE(HmmDebugger(&models, &control, &traces).WriteReport(*file));
  EXPECT_THAT(log.Take(), HasSubstr("HMM Diagnostics: incorrect number of models!"));
  // With one stream traced the counts go unchecked; states past its short list print no path.
  TreeTraces f0_only;
  f0_only["f0"].push_back({"", {{{"C-a", true}}, {}, {}}});
  const auto write_partial = [&](auto& written) {
    return HmmDebugger(&models, &control, &f0_only).WriteReport(written);
  };
  EXPECT_TRUE(test_support::WritesWithin(std::string::npos, write_partial));
  EXPECT_EQ(log.Take(), "");
  const std::string partial = BytesWrittenBy(write_partial);
  EXPECT_THAT(partial, HasSubstr("unvoiced\n  F0\n    yes\t- C-a\n\n  MCP\n\n"));
  EXPECT_THAT(partial, HasSubstr("  0-state : spectrum -> 10    f0 -> 20     0.100--0.140(sec)   "
                                 "8(frame)   unvoiced\n  F0\n\n  MCP\n\n"));
}

TEST(HmmDiagnosticsTest, FilesAreWrittenWhereTheParamsSay) {
  const test_support::TempFolder folder;
  SynthesisControlParams control;
  const ModelList models = TwoModels(&control);
  const TreeTraces traces;
  auto utterance = test_support::PhoneUtterance({"a", "b"});
  TreeMap params;
  // Without a durations file the utterance keeps the message.
  control.verbose = true;  // But no report file: none is written.
  ASSERT_TRUE(BuildHmmDiagnostics(params, control, models, &traces, utterance.get()));
  HmmDiagsProto stored;
  ASSERT_TRUE(stored.ParseFromString(utterance->features().Get("hmm_state_durs").AsString()));
  EXPECT_EQ(stored.model_size(), 2);

  params.SetString("trace_durs_file", folder.path() + "/durations.txt");
  params.SetString("hmm_diag_file", folder.path() + "/report.txt");
  ASSERT_TRUE(BuildHmmDiagnostics(params, control, models, &traces, utterance.get()));
  std::string durations, report;
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/durations.txt", &durations));
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/report.txt", &report));
  EXPECT_THAT(durations, HasSubstr("^a-b+sil= 3   8 0"));
  EXPECT_THAT(report, HasSubstr("sampling frequency                   -> 16000(Hz)\n"));

  params.SetString("trace_durs_file", folder.path() + "/no/such/folder/durations.txt");
  EXPECT_FALSE(BuildHmmDiagnostics(params, control, models, &traces, utterance.get()));

  const std::vector<std::vector<float>> rows = {{0.5f, -1}, {2}};
  EXPECT_EQ(FormatLmgeRow(rows, 0), "(k = 0) 5.000000e-01 -1.000000e+00 \n");
  EXPECT_TRUE(WriteLmgeDiagnostics(TreeMap(), rows));  // Nowhere to write: nothing to do.
  params.SetString("lmge_diag_file", folder.path() + "/lmge.txt");
  ASSERT_TRUE(WriteLmgeDiagnostics(params, rows));
  std::string lmge;
  ASSERT_TRUE(tts::ReadFileToString(folder.path() + "/lmge.txt", &lmge));
  EXPECT_EQ(lmge, "(k = 0) 5.000000e-01 -1.000000e+00 \n(k = 1) 2.000000e+00 \n");
}

TEST(HmmDiagnosticsTest, TextTreesGiveTheirPaths) {
  test_support::TinyVoiceSpec spec;
  spec.phones = {{"a", 100, {1, 0, 0}, 3, 1, {}}, {"b", 0, {1, 0, 0}, 3, 1, {}}};
  const auto voice = test_support::MakeTinyVoice(spec);
  auto utterance = test_support::PhoneUtterance({"b", "a"});
  const std::unique_ptr<TreeTraces> traces = CollectTreeTraces(*voice, *utterance);
  ASSERT_NE(traces, nullptr);
  ASSERT_EQ(traces->at("f0").size(), 2u);
  // "b" fails the question on "a" and passes its own; "a" passes the first.
  EXPECT_EQ(traces->at("mcp")[0].states[2], (TracePath{{"C-a", false}, {"C-b", true}}));
  EXPECT_EQ(traces->at("f0")[1].states[0], (TracePath{{"C-a", true}}));
  const auto binary = test_support::ConvertTinyVoice(*voice, DensityStorage::kBinary);
  EXPECT_EQ(CollectTreeTraces(*binary, *utterance), nullptr);
}

}  // namespace
}  // namespace speech::fenra::hmm
