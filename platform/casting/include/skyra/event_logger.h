// An event log that sessions write to. Any thread may use it.
#pragma once

#include <skyra/ref_base.h>
#include <sys/types.h>

#include <mutex>
#include <string>

namespace skyra {

class SkyraEventLogger : public RefBase {
 public:
  explicit SkyraEventLogger(const char* name);

  void log(const std::string& event);

  // Writes the name and the events so far, a line each. Returns their size, or minus errno.
  ssize_t collectData(int fd);

 private:
  std::mutex mMutex;
  std::string mLines;
};

}  // namespace skyra
