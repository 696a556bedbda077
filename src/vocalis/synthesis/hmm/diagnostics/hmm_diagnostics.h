// What a whole-utterance HMM synthesis can leave behind for its developers, switched on by the
// voice params and the setting "verbose":
//
//   "trace_durs_file": per model a line "label states" and each state's frames and voicing;
//     without the key, the same as an HmmDiagsProto in the utterance's "hmm_state_durs";
//   "hmm_diag_file": the settings, then per model and state its densities, times, voicing and
//     the decision-tree answers that chose its F0 and spectrum densities;
//   "lmge_diag_file": the LMGE refinement's mean errors, a line per spectral dimension.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/schemas/acoustics/hmm_diags.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra::hmm {

// The questions met from a tree's root to its leaf, each with its answer (true for "yes").
using TracePath = std::vector<std::pair<std::string, bool>>;

// A model's trace keeps what the report prints, its label and its paths, and no further number:
// nothing reads one.
struct ModelTrace {
  std::string label;
  std::vector<TracePath> states;  // One path per emitting state.
};

// Under "f0" and "mcp", one trace per model.
using TreeTraces = std::map<std::string, std::vector<ModelTrace>>;

// The trees' answers for every specification item's "hmm_label". Only voices with text trees
// keep question names: null for any other.
std::unique_ptr<TreeTraces> CollectTreeTraces(const HmmVoice& voice,
                                              const LinguisticUtterance& utterance);

// A path as the report prints it: a line "    yes\t- name" or "    no\t- name" per question.
std::string FormatTracePath(const TracePath& path);

class HmmDebugger {
 public:
  // All must outlive the debugger; `traces` may be null.
  HmmDebugger(const ModelList* models, const SynthesisControlParams* control,
              const TreeTraces* traces)
      : models_(models), control_(control), traces_(traces) {}

  // False when a write falls short.
  bool WriteDurations(tts::FileResource& file) const;
  bool FillDiagnostics(HmmDiagsProto* diagnostics) const;
  // False, after an ERROR line, when a trace does not have one entry per model.
  bool WriteReport(tts::FileResource& file) const;

 private:
  std::string Settings() const;
  std::string Summary() const;

  const ModelList* models_;
  const SynthesisControlParams* control_;
  const TreeTraces* traces_;
};

// The durations and, with "verbose" and "hmm_diag_file", the report. False, after an ERROR
// line, when a file cannot be written.
bool BuildHmmDiagnostics(const TreeMap& params, const SynthesisControlParams& control,
                         const ModelList& models, const TreeTraces* traces,
                         LinguisticUtterance* utterance);

// Row k of the LMGE diagnostics: "(k = %d) " and each value as "%e ".
std::string FormatLmgeRow(const std::vector<std::vector<float>>& rows, int k);

// Writes the rows to "lmge_diag_file" when the params name one. False when it cannot be opened.
bool WriteLmgeDiagnostics(const TreeMap& params, const std::vector<std::vector<float>>& rows);

}  // namespace speech::fenra::hmm
