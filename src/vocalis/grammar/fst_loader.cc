#include "vocalis/grammar/fst_loader.h"

#include <istream>

#include "base/logging.h"
#include "vocalis/framework/file/resource_stream_buffer.h"

// Readers of the log know the loader's line by the unit of the compact transducers it was written
// for, though it reads any registered type.
#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/nlp/fst/compact_fst"

namespace speech::tts {

std::unique_ptr<nlp_fst::StdFst> LoadFstFromResource(FileResource* resource) {
  ResourceStreamBuffer buffer(resource);
  std::istream stream(&buffer);
  auto fst = nlp_fst::StdFst::Read(stream, nlp_fst::FstReadOptions(resource->path()));
  LOG_IF(ERROR, fst == nullptr) << "Failed to load FST from \"" << resource->path() << '"';
  return fst;
}

}  // namespace speech::tts
