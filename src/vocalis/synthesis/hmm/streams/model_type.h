// The streams of an HMM voice. Their names tag the voice file's sections.
#pragma once

namespace speech::fenra::hmm {

enum ModelType : int {
  kModelDuration = 0,        // "dur": state durations.
  kModelSpectrum = 1,        // "mcp"
  kModelExcitation = 2,      // "me": band aperiodicities.
  kModelLogF0 = 3,           // "lf0"
  kModelSupraSegmental = 4,  // "supra_segmental"
};

// "UNKNOWN!", after an ERROR line, for a value that names no stream.
const char* ModelTypeName(int type);

}  // namespace speech::fenra::hmm
