// A streaming parameter generator fed from a list of per-frame densities: it primes itself over
// its look-ahead, then emits one frame per step, the density of the frame that much ahead
// entering as it goes. Past the end of the list it is fed one free frame (means and inverse
// variances 0) and then nothing new, so that the last frames come out.
#pragma once

#include <utility>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

namespace speech::fenra::hmm {

// One frame's (mean, inverse variance) pairs, static values first.
using FramePdf = std::vector<std::pair<float, float>>;

class FrameStream {
 public:
  // Starts over a list of `vector_length` values a frame, `static_dim` of them static; see
  // RlsParameterStream::Init.
  bool Init(const DynamicWindowSet& windows, int vector_length, int static_dim, int range,
            const GvModel* gv);

  // Steps over frames 0 .. delay(), after which output() is frame 0.
  void Prime();
  // One more step: output() is the next frame.
  void Advance();

  const std::vector<float>& output() const { return generator_.output(); }
  int delay() const { return generator_.delay(); }
  int vector_length() const { return vector_length_; }
  int static_dim() const { return static_dim_; }

  RlsParameterStream& generator() { return generator_; }
  std::vector<FramePdf> pdfs;
  // Global variance, for the emitted frames whose bit is set in the mask.
  bool use_gv = false;
  bool gv_on_dimension0 = false;
  BitVector gv_mask;

 private:
  void Feed(int entry);

  RlsParameterStream generator_;
  int vector_length_ = 0;
  int static_dim_ = 0;
  int next_entry_ = 0;
};

}  // namespace speech::fenra::hmm
