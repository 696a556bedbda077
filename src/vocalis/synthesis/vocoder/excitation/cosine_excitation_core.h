// The pulse source of the cosine mixed excitation: a band-limited sum of equal harmonics of the
// F0 with a continuous phase, and uniform noise in [-0.7, 0.7).
//
// Like the pulse source it fills buffers of L = P + 33 samples per frame of P, the last 33 being
// look-ahead. The F0 moves linearly from frame to frame. It is fed either by pushing each frame's
// F0 into a short ring, or from a whole list given at the start.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {

// A cosine of 64 interpolated segments over a fixed-point phase of 2^23 units per turn.
class PhaseCosineTable {
 public:
  PhaseCosineTable();
  float Cos(float radians) const;

 private:
  static constexpr int kSegments = 64;
  static constexpr int kFractionBits = 17;
  float value_[kSegments];
  float slope_[kSegments];
};

// Linear interpolation between successive values of a list, in a given number of steps.
class IncrementalLinearInterpolation {
 public:
  void Reset(const float* values, int size) {
    values_ = values;
    size_ = size;
    index_ = 0;
    prepared_ = false;
  }
  void set_index(int index) {
    index_ = index;
    prepared_ = false;
  }
  int index() const { return index_; }
  int size() const { return size_; }

  // Reads the slope from the current value to the next, for `divisions` steps.
  void Prepare(int divisions);

  // The value `step` steps after the current one. Unprepared, it logs an error and gives 0.
  float Value(int step) const;

 private:
  const float* values_ = nullptr;
  int size_ = 0;
  int index_ = 0;
  int divisions_ = 0;
  bool prepared_ = false;
  float slope_ = 0;
};

class CosineExcitationCore {
 public:
  CosineExcitationCore(int sample_rate, int buffer_length, int frame_period);

  // Ring mode: starts an utterance of `frame_count` frames; PushF0 then adds each frame's F0.
  void StartUtterance(int frame_count);
  void PushF0(float f0);

  // List mode: an utterance over F0 values that the caller keeps alive.
  void SetF0List(const float* f0, int count);

  void GenerateFirst(float* pulse, float* noise);
  // False once the frames of the utterance are used up; the buffer is still filled. The ring's
  // frame step: it moves the interpolation back to the ring's second value, where the frame's F0
  // stands once the next one has been pushed.
  bool GenerateNext(float* pulse, float* noise);
  // The list's frame step: it moves the interpolation to the list's value of the next frame.
  bool GenerateNextFromList(float* pulse, float* noise);
  // Whether the F0 comes from a list (SetF0List) rather than the ring.
  bool list_mode() const { return list_mode_; }

  void Shift(int n);
  float* accumulation() { return accumulation_.data(); }
  int buffer_length() const { return buffer_length_; }
  float phase() const { return phase_; }

 private:
  void Restart(int frame_count);
  void Run(int first, float* pulse, float* noise);
  void Step(int n, float f0);
  float Table(float radians) const;

  int sample_rate_;
  int buffer_length_;
  int frame_period_;
  int carried_;
  std::vector<float> pulse_;
  std::vector<float> noise_;
  std::vector<float> accumulation_;
  float phase_ = 0;  // Radians of the fundamental.
  std::vector<float> ring_;
  IncrementalLinearInterpolation f0_;
  bool list_mode_ = false;
  int frame_counter_ = 0;
  int frame_count_ = 0;
  float low_f0_harmonics_ = 0;
  float cosine_[256];
  PhaseCosineTable phase_cosine_;
  Rand48 random_;
};

}  // namespace speech::fenra
