#include "base/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace base {
namespace {

// Linux moves at most this much in one read, whatever it is asked for.
constexpr size_t kMaxReadBytes = 0x7ffff000;

}  // namespace

int OpenForReading(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

size_t ReadAt(int descriptor, uint64_t offset, void* destination, size_t size) {
  auto* bytes = static_cast<char*>(destination);
  size_t done = 0;
  while (done < size) {
    const uint64_t position = offset + done;
    if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t got = pread(descriptor, bytes + done, std::min(size - done, kMaxReadBytes),
                              static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace base
