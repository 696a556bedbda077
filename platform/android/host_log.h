// Where the platform log goes on the host: to a live LogCapture, and to the file that the
// environment variable HOST_LOG_FILE names. With neither, entries are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

struct LogEntry {
  int priority;
  std::string tag;
  std::string text;
};

// Collects the entries that any thread writes during its lifetime. Captures may nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;

  // Whether the text of some entry holds `fragment`.
  bool Contains(std::string_view fragment) const;

 private:
  std::vector<LogEntry> entries_;
  std::vector<LogEntry>* outer_entries_;
};

}  // namespace host
