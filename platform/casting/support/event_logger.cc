#include <skyra/event_logger.h>
#include <unistd.h>

#include <cerrno>

namespace skyra {

SkyraEventLogger::SkyraEventLogger(const char* name) { log(name); }

void SkyraEventLogger::log(const std::string& event) {
  std::lock_guard lock(mMutex);
  mLines += event + '\n';
}

ssize_t SkyraEventLogger::collectData(int fd) {
  std::lock_guard lock(mMutex);
  for (size_t done = 0; done < mLines.size();) {
    const ssize_t written = write(fd, mLines.data() + done, mLines.size() - done);
    if (written < 0 && errno != EINTR) return -errno;
    if (written > 0) done += written;
  }
  return mLines.size();
}

}  // namespace skyra
