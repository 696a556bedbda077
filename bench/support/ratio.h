// What the benchmarks share. Machines differ, so each figure is a ratio to a yardstick that is
// measured in the same run:
//
//   bench::PrintRatio("resize / OpenCV's", bench::Seconds(ours), bench::Seconds(theirs), "<= 3");
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace bench {

// Keeps the compiler from dropping the computation of a value.
template <typename T>
void KeepAlive(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// The least time of several runs, which is the one least disturbed by other processes.
template <typename Work>
double Seconds(Work&& work, int runs = 5) {
  using Clock = std::chrono::steady_clock;
  double least = std::numeric_limits<double>::infinity();
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    least = std::min(least, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return least;
}

// The most memory that the process has held so far.
inline double PeakResidentBytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024.0;
}

// A line "VmRSS:" or "VmHWM:" of /proc/self/status, in bytes; 0 where there is none.
inline double StatusBytes(const char* key) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kilobytes = 0;
  const size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, key, key_length) == 0)
      kilobytes = std::strtod(line + key_length, nullptr);
  }
  std::fclose(status);
  return kilobytes * 1024.0;
}

// The most memory that the process has held since the last ResetPeakResident(), which Linux
// supports: the peak of one piece of work, not of all that came before it.
inline void ResetPeakResident() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}
inline double ResidentBytes() { return StatusBytes("VmRSS:"); }
inline double PeakResidentBytesSinceReset() { return StatusBytes("VmHWM:"); }

// Prints measured / yardstick, the two figures, and the target if there is one.
inline void PrintRatio(const std::string& name, double measured, double yardstick,
                       const std::string& target = "") {
  std::printf("%-60s %9.2f  (%.4g / %.4g)%s%s\n", name.c_str(), measured / yardstick, measured,
              yardstick, target.empty() ? "" : "  target ", target.c_str());
}

}  // namespace bench
