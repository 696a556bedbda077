#include "vocalis/grammar/fst_loader.h"

#include <istream>

#include "vocalis/framework/file/resource_stream_buffer.h"

namespace speech::tts {

std::unique_ptr<nlp_fst::StdFst> LoadFstFromResource(FileResource* resource) {
  ResourceStreamBuffer buffer(resource);
  std::istream stream(&buffer);
  auto fst = nlp_fst::StdFst::Read(stream, nlp_fst::FstReadOptions(resource->path()));
  LOG_IF(ERROR, fst == nullptr) << "Failed to load FST from \"" << resource->path() << '"';
  return fst;
}

}  // namespace speech::tts
