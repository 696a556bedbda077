// The matcher's search and the loading of a constant transducer.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/support/ratio.h"
#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/sorted_matcher.h"
#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {
namespace {

// The labels of each state are 2, 4, 6, ...
StdConstFst Grid(int num_states, int arcs_per_state) {
  StdVectorFst fst;
  for (StateId s = 0; s < num_states; ++s) {
    fst.AddState();
    for (int i = 1; i <= arcs_per_state; ++i) {
      fst.AddArc(s, StdArc(2 * i, i, 0.5, (s + i) % num_states));
    }
  }
  fst.SetStart(0);
  return StdConstFst(fst);
}

void BenchmarkFind(int num_arcs) {
  const StdConstFst fst = Grid(1, num_arcs);
  std::minstd_rand random;
  std::vector<Label> labels(1000000);
  for (Label& label : labels) label = 1 + random() % (2 * num_arcs);

  const auto matcher = MakeMatcher<StdArc>(fst, kMatchInput);
  matcher->SetState(0);
  const double ours = bench::Seconds([&] {
    for (const Label label : labels) bench::KeepAlive(matcher->Find(label));
  });
  const StdArc* arcs = fst.impl().FirstArc(0);
  const auto is_before = [](const StdArc& arc, Label label) { return arc.ilabel < label; };
  const double plain = bench::Seconds([&] {
    for (const Label label : labels) {
      bench::KeepAlive(std::lower_bound(arcs, arcs + num_arcs, label, is_before));
    }
  });
  bench::PrintRatio("Find / std::lower_bound, " + std::to_string(num_arcs) + " arcs", ours, plain,
                    "<= 1.5");
}

void BenchmarkLoad() {
  const std::string path =
      std::filesystem::temp_directory_path() / ("grid." + std::to_string(getpid()) + ".fst");
  CHECK(Grid(200000, 10).Write(path));
  const double load = bench::Seconds([&] {
    std::ifstream file(path, std::ios::binary);
    CHECK(StdFst::Read(file, FstReadOptions(path)) != nullptr);
  });
  const size_t size = std::filesystem::file_size(path);
  const double read = bench::Seconds([&] {
    const std::unique_ptr<char[]> bytes(new char[size]);
    CHECK(std::ifstream(path, std::ios::binary).read(bytes.get(), size).good());
  });
  std::filesystem::remove(path);
  bench::PrintRatio("loading a constant transducer / reading its file", load, read, "<= 2");
}

}  // namespace
}  // namespace nlp_fst

int main() {
  nlp_fst::BenchmarkFind(32);
  nlp_fst::BenchmarkFind(4096);
  nlp_fst::BenchmarkLoad();
}
