// The solver on camera paths of growing length, as the stabiliser states them. Time may grow with
// no more than the square of the length, and memory with the number of non-zeros: both are printed
// as ratios to the shortest path's figures.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench/support/ratio.h"
#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"

namespace {

// Bytes held through operator new, now and at the most since the last reset.
std::atomic<size_t> held_bytes{0};
std::atomic<size_t> peak_bytes{0};

void* Allocate(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const size_t held = held_bytes += malloc_usable_size(block);
  size_t peak = peak_bytes;
  while (held > peak && !peak_bytes.compare_exchange_weak(peak, held)) {
  }
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  held_bytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }

namespace optimization::trelp {
namespace {

struct Figures {
  double seconds;
  double bytes_per_entry;  // What the solve holds at the most, over the program's non-zeros.
};

Figures Measure(int frames) {
  const LinearProgram lp = CameraPathProgram(frames, frames);
  const auto solve = [&] {
    LPSolver solver;
    solver.SetParameters(CameraPathSetting());
    TimeLimit time_limit;
    if (solver.SolveWithTimeLimit(lp, &time_limit) != ProblemStatus::OPTIMAL) {
      std::fprintf(stderr, "The path of %d frames was not solved.\n", frames);
      std::exit(1);
    }
  };
  const size_t before = held_bytes;
  peak_bytes = before;
  solve();
  const double bytes = static_cast<double>(peak_bytes - before);
  // Short solves are timed more often, as the least of many is steadier on a busy machine.
  const int runs = frames <= 30 ? 15 : frames <= 100 ? 5 : 3;
  return {bench::Seconds(solve, runs), bytes / lp.num_entries()};
}

void Run() {
  const int kLengths[] = {30, 100, 300};
  const Figures shortest = Measure(kLengths[0]);
  std::printf("path of %d frames: %.4g s, %.0f bytes per non-zero\n", kLengths[0], shortest.seconds,
              shortest.bytes_per_entry);
  for (const int frames : kLengths) {
    const Figures figures = frames == kLengths[0] ? shortest : Measure(frames);
    const double growth = static_cast<double>(frames) / kLengths[0];
    char target[32];
    std::snprintf(target, sizeof target, "<= %.0f", growth * growth);
    bench::PrintRatio("time of " + std::to_string(frames) + " frames / of 30", figures.seconds,
                      shortest.seconds, target);
    bench::PrintRatio("memory per non-zero of " + std::to_string(frames) + " frames / of 30",
                      figures.bytes_per_entry, shortest.bytes_per_entry, "<= 2");
  }
}

}  // namespace
}  // namespace optimization::trelp

int main() { optimization::trelp::Run(); }
