// Process-wide settings of the transducer library, and its error report.
#pragma once

#include <cstdint>
#include <string>

#include "base/logging.h"

namespace nlp_fst {

// Read without a lock: change a setting only while no other thread uses the library.
struct FstSettings {
  bool fst_error_fatal = false;        // FST_ERROR() ends the process.
  bool fst_verify_properties = false;  // Property tests distrust, and check, the stored bits.
  bool fst_compat_symbols = true;      // Operands must have matching symbol tables.
  bool fst_align = false;              // Files are written so that they can be mapped.
  std::string fst_read_mode = "read";  // Or "map".
  std::string fst_field_separator = "\t ";
  std::string fst_weight_separator = ",";  // Between the parts of a printed composite weight.
  std::string fst_weight_parentheses;      // Around them: empty or two characters.
  bool fst_default_cache_gc = true;
  uint32_t fst_default_cache_gc_limit = 1 << 20;  // Bytes.
  // If set, a new label look-ahead transducer writes its renumbering of that side there.
  std::string relabel_input_pairs_file;
  std::string relabel_output_pairs_file;
};

FstSettings& Settings();

}  // namespace nlp_fst

// Reports input that an operation cannot take. The operation then goes on and sets kError on the
// object concerned. Failures to read or write are plain LOG(ERROR) lines instead.
#define FST_ERROR() \
  LOG_AT(::nlp_fst::Settings().fst_error_fatal ? ::base::kLogFATAL : ::base::kLogERROR)
