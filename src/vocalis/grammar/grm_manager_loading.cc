// Loading a grammar manager from an archive. Its lines belong to the concrete manager, and readers
// of the log know them by that unit's name rather than by the rewriting code's.
#include "base/logging.h"
#include "vocalis/framework/file/resource_stream_buffer.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/vector_fst.h"
#include "vocalis/grammar/far_reader.h"
#include "vocalis/grammar/grm_manager.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/nlp/grm/grm-manager.h"

namespace speech::tts {
namespace {

using nlp_fst::StdFst;
using nlp_fst::StdVectorFst;

std::unique_ptr<const StdFst> SortedByInput(std::unique_ptr<const StdFst> rule) {
  if (rule->Properties(nlp_fst::kILabelSorted, false)) return rule;
  auto sorted = std::make_unique<StdVectorFst>(*rule);
  SortArcsByLabel(sorted.get(), nlp_fst::ArcOrder::kByInput);
  return sorted;
}

}  // namespace

bool GrmManagerSpec::LoadArchive(FileResource* resource) {
  ResourceStreamBuffer buffer(resource);
  std::istream stream(&buffer);
  return LoadArchive(stream, resource->path());
}

bool GrmManagerSpec::LoadArchive(std::istream& stream, const std::string& name) {
  std::optional<RuleTable> rules = ReadRules(stream);
  if (!rules) {
    LOG(ERROR) << "Failed to open FAR from \"" << name << "\"!";
    return false;
  }
  rules_ = std::move(*rules);
  return true;
}

std::optional<GrmManagerSpec::RuleTable> GrmManagerSpec::ReadRules(std::istream& stream) {
  const auto reader = STTableFarStreamReader::Open(stream);
  if (reader == nullptr) return std::nullopt;
  RuleTable rules;
  for (; !reader->Done(); reader->Next()) {
    rules[reader->GetKey()] = SortedByInput(reader->ReleaseFst());
  }
  // An entry that fails to read fails the whole archive, and the caller keeps its rules: taken as
  // a success, the archive would leave a grammar with rules missing.
  if (reader->Error()) return std::nullopt;
  return rules;
}

void GrmManagerSpec::ExportFar(const std::string& /*filename*/) const {
  LOG(ERROR) << "We don't export FARs through this interface!";
}

}  // namespace speech::tts
