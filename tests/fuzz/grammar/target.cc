// Grammar archives and single transducers, as the text normalisation loads them from memory. The
// first byte chooses: even, an archive whose rule "rule" then rewrites a short text; odd, one
// transducer, then walked state by state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/files/test_files.h"
#include "vocalis/fst/iterators.h"
#include "vocalis/grammar/fst_loader.h"
#include "vocalis/grammar/grm_manager.h"

namespace {

constexpr int kWalkedStates = 256;

void Walk(const nlp_fst::StdFst& fst) {
  int walked = 0;
  for (nlp_fst::StateIterator states(fst); !states.Done() && walked < kWalkedStates;
       states.Next(), ++walked) {
    const int s = states.Value();
    for (nlp_fst::ArcIterator<nlp_fst::StdFst> arcs(fst, s); !arcs.Done(); arcs.Next()) {
      arcs.Value();
    }
    fst.Final(s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto file =
      test_support::OpenBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (data[0] % 2 == 0) {
    speech::tts::GrmManager grammar;
    if (!grammar.LoadArchive(file.get())) return 0;
    std::string output;
    grammar.Rewrite("rule", "abc 12", &output);
  } else if (const auto fst = speech::tts::LoadFstFromResource(file.get())) {
    Walk(*fst);
  }
  return 0;
}
