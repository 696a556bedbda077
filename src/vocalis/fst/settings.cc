#include "vocalis/fst/settings.h"

namespace nlp_fst {

FstSettings& Settings() {
  static auto* const settings = new FstSettings;
  return *settings;
}

}  // namespace nlp_fst
