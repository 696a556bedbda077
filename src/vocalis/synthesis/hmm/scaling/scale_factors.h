// The pole-scaling factors of a voice: per triphone model and HMM state, how much the
// postfilter sharpens (or softens) the spectral envelope, and the per-frame values that an
// utterance's models give.
//
// A scale file has one line per model and state; the model's name starts at the eighth character
// and ends before " -" and one more character, then come the state index up to "}", and the
// comma-separated coefficients after "}=" up to the next blank:
//
//   {abcdef^a-b+c -s2}=0.25,0.1
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/hmm/state/common_hmm_synthesis_state.h"

namespace speech::fenra::hmm {

// Per model name, row n holding the coefficients of state n; what a file leaves out is 0.
using ScaleTable = std::map<std::string, std::vector<std::vector<float>>>;

// Reads the lines that begin with "{"; the others are skipped. A value that is not a finite
// number becomes 0, after an ERROR line; of a list of coefficients, one written "nan" or "inf" is
// reported only for state 2. False, after an ERROR line, when the file cannot be opened.
bool LoadScaleFile(ScaleTable* table, const std::string& path);
void ReadScaleLines(tts::FileResource& file, ScaleTable* table);

// The label from its second character up to its first "=", and the phone between its "-" and
// the "+" after it.
std::string ModelKeyFromLabel(const std::string& label, std::string* phone);

// One row of one value per frame of the models: the first coefficient of the state's row in the
// table, 0 for silence and, after an ERROR line, for a model the table lacks. A row that holds a
// value already keeps it.
void AssignScaleRows(const ScaleTable& table, const ModelList& models,
                     std::vector<std::vector<float>>* rows);

}  // namespace speech::fenra::hmm
