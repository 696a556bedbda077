// Closed ranges of coordinates, in which pipelines state the regions that they read and write.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pictor::pipelines {

// The coordinates first ... last, both included; empty when last < first. The ends are given in
// 64 bits and saturate, so that no descriptor, however absurd, overflows the region arithmetic.
struct Interval {
  struct Iterator {
    int value;
    constexpr int operator*() const { return value; }
    constexpr void operator++() { ++value; }
    constexpr bool operator!=(Iterator end) const { return value < end.value; }
  };

  constexpr Interval() = default;
  constexpr Interval(int64_t first_coordinate, int64_t last_coordinate)
      : first(Saturate(first_coordinate)), last(Saturate(last_coordinate)) {}

  // The `count` coordinates from `start` on.
  static constexpr Interval Sized(int64_t start, int64_t count) {
    return {start, start + count - 1};
  }
  static constexpr Interval FromZero(int64_t count) { return Sized(0, count); }

  // The number of coordinates; negative for a range whose ends cross by more than one.
  constexpr int extent() const { return Saturate(int64_t{last} - first + 1); }
  constexpr bool Contains(int value) const { return first <= value && value <= last; }
  constexpr bool Contains(Interval other) const {
    return first <= other.first && other.last <= last;
  }

  // The upper end applies first, so an empty range answers with `first`.
  constexpr int Clamp(int64_t value) const {
    return static_cast<int>(std::max<int64_t>(std::min<int64_t>(value, last), first));
  }
  constexpr Interval Clamp(Interval other) const { return {Clamp(other.first), Clamp(other.last)}; }

  // Grown downwards to at least `count` coordinates: what a whole vector or strip that ends on
  // `last` covers. An output shorter than that does not hold its own widened range.
  constexpr Interval WidenedTo(int count) const {
    return {std::min<int64_t>(first, int64_t{last} - count + 1), last};
  }
  constexpr Interval Padded(int margin) const {
    return {int64_t{first} - margin, int64_t{last} + margin};
  }
  constexpr Interval Hull(Interval other) const {
    return {std::min(first, other.first), std::max(last, other.last)};
  }
  constexpr Interval Overlap(Interval other) const {
    return {std::max(first, other.first), std::min(last, other.last)};
  }

  constexpr bool operator==(Interval other) const {
    return first == other.first && last == other.last;
  }
  constexpr Iterator begin() const { return {first}; }
  constexpr Iterator end() const { return {Saturate(int64_t{last} + 1)}; }

  int first = 0;
  int last = -1;

 private:
  static constexpr int Saturate(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  }
};

// Calls work(run) for each run of `length` coordinates of `range`; the last holds what is left.
template <class Work>
void ForEachRun(Interval range, int length, Work work) {
  for (int64_t first = range.first; first <= range.last; first += length) {
    work(Interval::Sized(first, length).Overlap(range));
  }
}

// Red, green and blue, or Y, Cb and Cr.
inline constexpr Interval kThreeChannels{0, 2};
inline constexpr Interval kByteValues{0, 255};

}  // namespace pictor::pipelines
