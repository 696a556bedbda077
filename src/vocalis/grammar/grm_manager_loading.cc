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

template <class Arc>
std::unique_ptr<const nlp_fst::Fst<Arc>> SortedByInput(
    std::unique_ptr<const nlp_fst::Fst<Arc>> rule) {
  if (rule->Properties(nlp_fst::kILabelSorted, false)) return rule;
  auto sorted = std::make_unique<nlp_fst::VectorFst<Arc>>(*rule);
  SortArcsByLabel(sorted.get(), nlp_fst::ArcOrder::kByInput);
  return sorted;
}

}  // namespace

template <class Arc>
bool GrmManagerSpec<Arc>::LoadArchive(FileResource* resource) {
  ResourceStreamBuffer buffer(resource);
  std::istream stream(&buffer);
  return LoadArchive(stream, resource->path());
}

template <class Arc>
bool GrmManagerSpec<Arc>::LoadArchive(std::istream& stream, const std::string& name) {
  std::optional<RuleTable> rules = ReadRules(stream);
  if (!rules) {
    LOG(ERROR) << "Failed to open FAR from \"" << name << "\"!";
    return false;
  }
  rules_ = std::move(*rules);
  return true;
}

template <class Arc>
std::optional<typename GrmManagerSpec<Arc>::RuleTable> GrmManagerSpec<Arc>::ReadRules(
    std::istream& stream) {
  const auto reader = STTableFarStreamReader::Open(stream);
  if (reader == nullptr) return std::nullopt;
  RuleTable rules;
  for (; !reader->Done(); reader->Next()) {
    rules[reader->GetKey()] = SortedByInput<Arc>(reader->ReleaseFst());
  }
  // An entry that fails to read fails the whole archive, and the caller keeps its rules: taken as
  // a success, the archive would leave a grammar with rules missing.
  if (reader->Error()) return std::nullopt;
  return rules;
}

template <class Arc>
void GrmManagerSpec<Arc>::ExportFar(const std::string& /*filename*/) const {
  LOG(ERROR) << "We don't export FARs through this interface!";
}

// The rest of the members are compiled with the rewriting code.
template bool GrmManagerSpec<nlp_fst::StdArc>::LoadArchive(FileResource* resource);
template std::optional<GrmManagerSpec<nlp_fst::StdArc>::RuleTable>
GrmManagerSpec<nlp_fst::StdArc>::ReadRules(std::istream& stream);
template bool GrmManagerSpec<nlp_fst::StdArc>::LoadArchive(std::istream& stream,
                                                           const std::string& name);
template void GrmManagerSpec<nlp_fst::StdArc>::ExportFar(const std::string& filename) const;

}  // namespace speech::tts
