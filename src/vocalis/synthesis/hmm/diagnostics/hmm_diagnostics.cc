#include "vocalis/synthesis/hmm/diagnostics/hmm_diagnostics.h"

#include <cstdarg>

#include "base/strings.h"
#include "vocalis/framework/file/simple_file_resource.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/trees/regular_tree.h"

namespace speech::fenra::hmm {
namespace {

// printf onto the end of a string, in the "C" locale and of any length.
[[gnu::format(printf, 2, 3)]] void Append(std::string* out, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  *out += base::FormatArguments(format, arguments);
  va_end(arguments);
}

std::unique_ptr<tts::FileResource> OpenForWriting(const TreeMap& params, const char* key) {
  return tts::SimpleFileResource::Open(params.Get(key).AsString(), tts::FileResource::kWrite);
}

bool Write(const std::string& text, tts::FileResource& file) {
  return file.write(text.data(), 1, static_cast<int64_t>(text.size())) ==
         static_cast<int64_t>(text.size());
}

// Pairs the questions of one tree walk with their answers and appends that path to `paths`.
void AddTracePath(const std::vector<std::string>& questions, const std::vector<bool>& answers,
                  std::vector<TracePath>* paths) {
  TracePath path;
  for (size_t i = 0; i < questions.size() && i < answers.size(); ++i) {
    path.emplace_back(questions[i], answers[i]);
  }
  paths->push_back(std::move(path));
}

ModelTrace TraceModel(const RegularDecisionTreeSet& trees, const std::string& label) {
  ModelTrace trace{label, {}};
  for (size_t s = 0; s < trees.trees.size(); ++s) {
    int pdf;
    std::vector<std::string> questions;
    std::vector<bool> answers;
    EvaluateTreeTraced(trees, label, static_cast<int>(s), &pdf, &questions, &answers);
    AddTracePath(questions, answers, &trace.states);
  }
  return trace;
}

const TracePath* PathOf(const TreeTraces* traces, const char* stream, size_t model, int state) {
  if (traces == nullptr) return nullptr;
  const auto found = traces->find(stream);
  if (found == traces->end() || model >= found->second.size()) return nullptr;
  const std::vector<TracePath>& states = found->second[model].states;
  return state < static_cast<int>(states.size()) ? &states[state] : nullptr;
}

}  // namespace

std::unique_ptr<TreeTraces> CollectTreeTraces(const HmmVoice& voice,
                                              const LinguisticUtterance& utterance) {
  const RegularDecisionTreeRegistry* registry = voice.regular_trees();
  if (registry == nullptr) return nullptr;
  auto traces = std::make_unique<TreeTraces>();
  std::vector<ModelTrace>& f0 = (*traces)["f0"];
  std::vector<ModelTrace>& mcp = (*traces)["mcp"];
  const RegularDecisionTreeSet* f0_trees = registry->Find(kModelLogF0);
  const RegularDecisionTreeSet* mcp_trees = registry->Find(kModelSpectrum);
  for (const LinguisticItem* item = utterance.specifications().head(); item != nullptr;
       item = item->next()) {
    const std::string& label = item->GetString("hmm_label");
    // A voice without one of the two tree sets leaves its list short, which the report then
    // refuses, instead of walking trees that are not there.
    if (f0_trees != nullptr) f0.push_back(TraceModel(*f0_trees, label));
    if (mcp_trees != nullptr) mcp.push_back(TraceModel(*mcp_trees, label));
  }
  return traces;
}

std::string FormatTracePath(const TracePath& path) {
  std::string text;
  for (const auto& [question, answer] : path) {
    Append(&text, "    %s\t- %s\n", answer ? "yes" : "no", question.c_str());
  }
  return text;
}

bool HmmDebugger::WriteDurations(tts::FileResource& file) const {
  std::string text;
  for (const auto& model : models_->models) {
    Append(&text, "%s %d", model->name().c_str(), model->num_states());
    for (int s = 0; s < model->num_states(); ++s) {
      Append(&text, " %3d", static_cast<int>(model->state(s).duration));
      Append(&text, " %d", model->state(s).voiced ? 1 : 0);
    }
    text += "\n";
  }
  return Write(text, file);
}

bool HmmDebugger::FillDiagnostics(HmmDiagsProto* diagnostics) const {
  for (const auto& model : models_->models) {
    HmmDiagsProto::HmmModel* record = diagnostics->add_model();
    record->set_name(model->name());
    for (int s = 0; s < model->num_states(); ++s) {
      HmmDiagsProto::HmmModel::State* state = record->add_state();
      state->set_num_frames(static_cast<int32_t>(model->state(s).duration));
      state->set_voiced(model->state(s).voiced);
    }
  }
  return true;
}

std::string HmmDebugger::Settings() const {
  const SynthesisControlParams& c = *control_;
  std::string text;
  Append(&text, "sampling frequency                   -> %d(Hz)\n", c.sample_rate);
  Append(&text, "frame period                           -> %d(point) %.2f(msec)\n", c.frame_period,
         1000.0 * c.frame_period / c.sample_rate);
  Append(&text, "use state alignment for duration     -> %d\n", c.use_state_align);
  Append(&text, "use phoneme alignment for duration   -> %d\n", c.use_phone_align);
  Append(&text, "all-pass constant                    -> %f\n", c.alpha);
  Append(&text, "postfiltering coefficient            -> %f\n", c.postfilter_coef);
  Append(&text, "using global variance                -> %d\n", c.use_gv);
  Append(&text, "GV max number of steps               -> %d\n", c.gv_max_steps);
  Append(&text, "GV step size                         -> %f\n", c.gv_step_size);
  Append(&text, "GV mcep weigth                       -> %f\n", c.mcep_gvweight);
  Append(&text, "GV lf0 weigth                        -> %f\n", c.lf0_gvweight);
  Append(&text, "GV me weigth                         -> %f\n", c.me_gvweight);
  Append(&text, "control duration parameter           -> %f\n", c.dur_factor);
  Append(&text, "multilply f0                         -> %f\n", c.multiply_f0);
  Append(&text, "add f0                               -> %f\n", c.add_f0);
  Append(&text, "voiced/unvoiced threshold            -> %f\n", c.uv_threshold);
  Append(&text, "start and end silences duration      -> %f\n", c.sils_duration);
  Append(&text, "use vocoding                         -> %d\n", c.no_vocoder ? 0 : 1);
  Append(&text, "specified utterance length           -> %f(sec.)\n\n", c.total_length_secs);
  return text;
}

std::string HmmDebugger::Summary() const {
  int frames = 0;
  for (const auto& model : models_->models) frames += model->total_duration();
  std::string text;
  Append(&text, "number of HMMs        -> %zu\n", models_->models.size());
  Append(&text, "number of HMM states  -> %d\n", models_->total_states);
  Append(&text, "length of this speech -> %1.3lf sec. (%d frames)\n\n",
         static_cast<double>(frames) * control_->frame_period / control_->sample_rate, frames);
  return text;
}

bool HmmDebugger::WriteReport(tts::FileResource& file) const {
  if (!Write(Settings() + Summary(), file)) return false;
  // The counts are checked only when both streams were traced. A lone or short list is safe to
  // print from: PathOf finds no path past its end, and those states print empty paths.
  if (traces_ != nullptr) {
    const auto f0 = traces_->find("f0");
    const auto mcp = traces_->find("mcp");
    if (f0 != traces_->end() && mcp != traces_->end() &&
        (f0->second.size() != models_->models.size() ||
         mcp->second.size() != models_->models.size())) {
      FENRA_LOG_ERROR("HMM Diagnostics: incorrect number of models!");
      return false;
    }
  }
  const double frame_seconds = static_cast<double>(control_->frame_period) / control_->sample_rate;
  std::string text;
  int frame = 0;
  for (size_t i = 0; i < models_->models.size(); ++i) {
    const Model& model = *models_->models[i];
    Append(&text, "%d: %s \n", static_cast<int>(i + 1), model.name().c_str());
    Append(&text, "            duration -> %-3d\n", model.total_duration());
    for (int s = 0; s < model.num_states(); ++s) {
      const ModelState& state = model.state(s);
      const int duration = static_cast<int>(state.duration);
      Append(&text, " %2d-state : spectrum -> %-3d   f0 -> %-3d   ", s, state.mcp_pdf_index,
             state.lf0_pdf_index);
      Append(&text, " %1.3lf--%1.3lf(sec)", frame * frame_seconds,
             (frame + duration) * frame_seconds);
      Append(&text, " %3d(frame)", duration);
      Append(&text, "   %s\n", state.voiced ? "voiced" : "unvoiced");
      const TracePath* f0 = PathOf(traces_, "f0", i, s);
      const TracePath* mcp = PathOf(traces_, "mcp", i, s);
      text += "  F0\n" + (f0 != nullptr ? FormatTracePath(*f0) : std::string()) + "\n";
      text += "  MCP\n" + (mcp != nullptr ? FormatTracePath(*mcp) : std::string()) + "\n";
      frame += duration;
    }
  }
  return Write(text, file);
}

bool BuildHmmDiagnostics(const TreeMap& params, const SynthesisControlParams& control,
                         const ModelList& models, const TreeTraces* traces,
                         LinguisticUtterance* utterance) {
  const HmmDebugger debugger(&models, &control, traces);
  if (params.Contains("trace_durs_file")) {
    FenraLogInfo("Saving HMM diagnostics file");
    std::unique_ptr<tts::FileResource> file = OpenForWriting(params, "trace_durs_file");
    if (file == nullptr) return false;
    if (!debugger.WriteDurations(*file)) {
      FENRA_LOG_ERROR("Error tracing durations");
      return false;
    }
  } else {
    HmmDiagsProto diagnostics;
    if (!debugger.FillDiagnostics(&diagnostics)) {
      FENRA_LOG_ERROR("Error tracing durations");
      return false;
    }
    std::string bytes;
    if (!diagnostics.SerializeToString(&bytes)) {
      FENRA_LOG_ERROR("Failed to serialize to string");
      return false;
    }
    utterance->features().SetString("hmm_state_durs", std::move(bytes));
  }
  if (control.verbose && params.Contains("hmm_diag_file")) {
    std::unique_ptr<tts::FileResource> file = OpenForWriting(params, "hmm_diag_file");
    if (file == nullptr || !debugger.WriteReport(*file)) return false;
  }
  return true;
}

std::string FormatLmgeRow(const std::vector<std::vector<float>>& rows, int k) {
  std::string text;
  Append(&text, "(k = %d) ", k);
  for (float value : rows[k]) Append(&text, "%e ", value);
  return text + "\n";
}

bool WriteLmgeDiagnostics(const TreeMap& params, const std::vector<std::vector<float>>& rows) {
  if (!params.Contains("lmge_diag_file")) return true;
  FenraLogInfo("Saving LMGE diagnostics file");
  std::unique_ptr<tts::FileResource> file = OpenForWriting(params, "lmge_diag_file");
  if (file == nullptr) return false;
  std::string text;
  for (size_t k = 0; k < rows.size(); ++k) text += FormatLmgeRow(rows, static_cast<int>(k));
  // A file that takes fewer bytes than written fails the synthesis, rather than leave a cut-off
  // file behind a success.
  return Write(text, *file);
}

}  // namespace speech::fenra::hmm
