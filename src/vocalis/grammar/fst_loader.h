// Reads a transducer from a file resource.
#pragma once

#include <memory>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/fst/fst.h"

namespace speech::tts {

// Of any registered type, from the resource's current position. Logs and returns null on failure.
// The result does not need the resource.
std::unique_ptr<nlp_fst::StdFst> LoadFstFromResource(FileResource* resource);

}  // namespace speech::tts
