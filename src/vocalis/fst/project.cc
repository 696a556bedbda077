#include "vocalis/fst/project.h"

#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {

void Project(StdMutableFst* fst, ProjectType side) {
  const bool keep_input = side == PROJECT_INPUT;
  if (keep_input) {
    fst->SetOutputSymbols(nullptr);
  } else {
    fst->SetInputSymbols(nullptr);
  }
  if (fst->Start() == kNoStateId) return;
  const uint64_t props = fst->Properties(kFstProperties, false);
  // Final weights are left as they are: setting each again to its own value would change only
  // property bits, and all of those are set below.
  for (StateId s = 0; s < fst->NumStates(); ++s) {
    EditArcs(fst, s, [keep_input](StdArc& arc) {
      arc.ilabel = arc.olabel = keep_input ? arc.ilabel : arc.olabel;
    });
  }
  fst->SetProperties(ProjectProperties(props, keep_input), kFstProperties);
}

}  // namespace nlp_fst
