#include "vocalis/fst/lookahead/label_lookahead_relabeler.h"

#include <fstream>
#include <iostream>

#undef LOG_SOURCE
#define LOG_SOURCE "speech/portable/grm/compact_label_lookahead_relabeler"

namespace nlp_fst {

bool WriteIntPairs(const std::string& filename, const std::vector<std::pair<Label, Label>>& pairs) {
  std::ofstream file;
  if (!filename.empty()) {
    file.open(filename);
    if (!file) {
      LOG(ERROR) << "WriteIntPairs: Can't open file: " << filename;
      return false;
    }
  }
  std::ostream& out = filename.empty() ? std::cout : file;
  for (const auto& [first, second] : pairs) out << first << '\t' << second << '\n';
  if (!out.flush()) {
    LOG(ERROR) << "WriteIntPairs: Write failed: "
               << (filename.empty() ? "standard output" : filename);
    return false;
  }
  return true;
}

}  // namespace nlp_fst
