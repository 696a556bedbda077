// Archives of a small rule in the vector and the constant form, and the rule alone in each form,
// each behind its choice byte.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fst/sample_fsts.h"
#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/const_fst.h"

namespace {

bool Write(const std::filesystem::path& path, char choice, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  return !bytes.empty() && static_cast<bool>(file << choice << bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  using namespace nlp_fst;
  using namespace nlp_fst::rules;
  const std::filesystem::path folder = argv[1];
  const Rule rule = Closure(rules::Union(
      {Cross("12", "twelve"), Cross("1", "one", 1), Cross(" ", " "), CopyAnyExcept("0123456789")}));
  const StdConstFst constant(rule);
  bool written = true;
  written &= Write(folder / "vector.far", '\0', ArchiveImage({{"rule", rule}}));
  written &= Write(folder / "const.far", '\0',
                   ArchiveImage({{"rule", constant}, {"other", Cross("a", "b")}}));
  written &= Write(folder / "vector.fst", '\1', FileImage(rule));
  written &= Write(folder / "const.fst", '\1', FileImage(constant));
  written &= Write(folder / "aligned.fst", '\1', FileImage(constant, true));
  return written ? 0 : 1;
}
