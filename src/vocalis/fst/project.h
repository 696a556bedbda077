// Projection turns a transducer into the acceptor of one of its sides.
#pragma once

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

enum ProjectType { PROJECT_INPUT = 1, PROJECT_OUTPUT = 2 };

// Puts the label of `side` on both sides of every arc. The other side loses its symbol table.
void Project(StdMutableFst* fst, ProjectType side);

}  // namespace nlp_fst
