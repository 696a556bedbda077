// File resources over strings, for testing the readers and writers of the speech library.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "vocalis/framework/file/file_resource.h"

namespace test_support {

// Whether a reader may use the file's bytes in place, or has to copy them.
enum class FileKind { kMemory, kStream };

// An open file with its own copy of the bytes, in a block of exactly their size.
std::unique_ptr<speech::tts::FileResource> OpenBytes(const std::string& bytes,
                                                     FileKind kind = FileKind::kMemory);

// Writes the bytes to the file at `path`, replacing it; false when that fails. For the seed
// writers of the fuzz targets.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// What `write` puts in a file. It must return true.
std::string BytesWrittenBy(const std::function<bool(speech::tts::FileResource&)>& write);

// What `write` returns on a file that takes no more than `limit` bytes: a write that would pass
// the limit writes nothing and fails, as on a full disk.
bool WritesWithin(size_t limit, const std::function<bool(speech::tts::FileResource&)>& write);

}  // namespace test_support
