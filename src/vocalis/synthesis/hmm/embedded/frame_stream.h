// A streaming parameter generator fed from a list of per-frame densities: it primes itself over
// its look-ahead, then emits one frame per step, the density of the frame that much ahead
// entering as it goes. A step exactly one past the end of the list feeds one free frame (means and
// inverse variances 0), and later steps nothing new, so that the last frames come out; priming
// feeds only the frames that exist.
//
// The list is either one entry per frame (`pdfs`), or runs of frames that each repeat one HMM
// state's density (AppendRun): a state's density is then kept once, by reference, and each of its
// frames' entries is made as it is fed, so that a long utterance does not hold a copy per frame.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/densities/density_stream.h"
#include "vocalis/synthesis/hmm/generation/rls_parameter_stream.h"

namespace speech::fenra::hmm {

// One frame's (mean, inverse variance) pairs, static values first.
using FramePdf = std::vector<std::pair<float, float>>;

// The entry of one frame of a state with density `pdf`: (mean, inverse variance) per component,
// but at an `edge` of the utterance the components past `static_dim` (the dynamic ones) are left
// free.
void FrameDensity(const Pdf& pdf, int static_dim, bool edge, FramePdf* frame);

class FrameStream {
 public:
  // Starts over a list of `vector_length` values a frame, `static_dim` of them static; see
  // RlsMlParameterStream::Init. The list itself is kept.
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

  // `frames` more frames, each with FrameDensity(pdf, static_dim(), edge). `pdf` must stay
  // unchanged while the stream is fed; `pdfs` must then stay empty.
  void AppendRun(const Pdf& pdf, uint32_t frames, bool edge);
  // Room for `runs` runs.
  void ReserveRuns(size_t runs) { runs_.reserve(runs); }
  // The frames of the list: the entries of `pdfs` or those of the runs.
  int num_frames() const { return static_cast<int>(pdfs.size()) + run_frames_; }
  // The entry of frame `frame` of the list, 0 <= frame < num_frames(); the runs are searched.
  FramePdf Entry(int frame) const;
  // Empties the list.
  void Clear();

  RlsMlParameterStream& generator() { return generator_; }
  std::vector<FramePdf> pdfs;
  // Global variance, for the emitted frames whose bit is set in the mask.
  bool use_gv = false;
  bool gv_on_dimension0 = false;
  BitVector gv_mask;

 private:
  struct Run {
    const Pdf* pdf;
    uint32_t frames;
    bool edge;
  };

  void Feed(int entry);
  // The entry of the next frame of the runs, into run_entry_.
  const FramePdf& NextRunEntry();

  RlsMlParameterStream generator_;
  int vector_length_ = 0;
  int static_dim_ = 0;
  int next_entry_ = 0;

  std::vector<Run> runs_;
  int run_frames_ = 0;
  // Where the next frame of the runs lies: which run, and how many of its frames came before.
  size_t run_ = 0;
  uint32_t run_offset_ = 0;
  FramePdf run_entry_;
};

}  // namespace speech::fenra::hmm
