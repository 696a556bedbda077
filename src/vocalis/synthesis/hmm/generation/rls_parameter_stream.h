// Parameter generation for streaming synthesis, one frame in and one frame out per step. Per
// static dimension it keeps the estimates of the recent frames and their banded covariance; each
// new frame enters with its static mean as a prior, and every dynamic window is folded in with a
// recursive-least-squares (Kalman) update once all the frames it reads are known. The frame given
// to the n-th step comes out of step n + L + W, L the look-back range and W the widest right width
// of the windows, so a caller primes the stream with L + W frames before it uses outputs.
//
// The estimate that a frame leaves with is the most likely value given the priors of every frame
// seen so far and the windows of every frame up to W before the newest.
#pragma once

#include <utility>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"
#include "vocalis/synthesis/hmm/streams/gv_model.h"

namespace speech::fenra::hmm {

class RlsMlParameterStream {
 public:
  // Starts a stream of vector_length = static_dim x windows values per frame, window 0 being the
  // static one with coefficient 1. False, after an ERROR line, when `range` is below 1, when the
  // sizes do not fit the windows, or when a window reaches further than `range` on either side
  // (the covariance keeps only what such windows need). May be called again to restart.
  bool Init(const DynamicWindowSet& windows, int vector_length, int static_dim, int range,
            const GvModel* gv);

  // The next frame's (mean, inverse variance) pairs. False, after an ERROR line, unless there are
  // vector_length of them. An inverse variance of 0 leaves the frame free and blocks every window
  // that reads it.
  bool SetPdf(const std::vector<std::pair<float, float>>& pdf);

  // Consumes the frame of the last SetPdf and sets output() to that of frame
  // emitted_frame(). With `use_gv`, dimensions past 0 (and 0 too with `gv_on_dimension0`) of the
  // frames whose bit is set in `mask` are pulled towards the target variance, from the
  // trajectory's mean and variance in trajectory_stats; without a mask nothing changes.
  void Step(bool use_gv, bool gv_on_dimension0, const BitVector* mask);

  const std::vector<float>& output() const { return output_; }
  // The number of the frame that the last Step emitted, counted from 0 at the first SetPdf of
  // the stream; negative while priming.
  int emitted_frame() const { return counter_ - range_; }
  int ring_size() const { return ring_size_; }
  int delay() const { return range_ + max_right_; }

  // Set by the caller before stepping with GV: the blend, and per dimension (mean, variance).
  float gv_weight = 0;
  std::vector<std::pair<float, float>> trajectory_stats;

 private:
  int Slot(int frame) const { return frame & ring_mask_; }
  // The covariance of the frames in `slot` and `slot` + d, dimension m; |d| <= 2 range.
  float& Covariance(int d, int slot, int m) {
    return covariance_[(static_cast<size_t>(d + 2 * range_) * ring_size_ + slot) * static_dim_ + m];
  }
  float& Estimate(int m, int slot) { return estimate_[static_cast<size_t>(m) * ring_size_ + slot]; }
  float History(const std::vector<float>& history, int slot, int index) const {
    return history[static_cast<size_t>(slot) * vector_length_ + index];
  }
  void EnterFrame(int frame);
  bool WindowApplies(const DynamicWindow& window, int i, int t);
  void ApplyWindow(const DynamicWindow& window, int i, int t);
  float GlobalVarianceOutput(int m, int slot, int frame, const BitVector* mask);

  const DynamicWindowSet* windows_ = nullptr;
  int vector_length_ = 0;
  int static_dim_ = 0;
  int range_ = 0;
  int max_right_ = 0;
  int ring_size_ = 0;
  int ring_mask_ = 0;
  int counter_ = 0;  // The frame that the windows of the current step constrain.

  std::vector<float> mean_, precision_;                  // The frame of the last SetPdf.
  std::vector<float> mean_history_, precision_history_;  // Per slot, vector_length values.
  std::vector<float> estimate_;                          // Per dimension and slot.
  std::vector<float> covariance_;                        // 4 range + 1 diagonals.
  std::vector<float> work_, gain_;                       // (range + W + 1) x static_dim.
  std::vector<float> output_;
  std::vector<float> gv_target_;
};

}  // namespace speech::fenra::hmm
