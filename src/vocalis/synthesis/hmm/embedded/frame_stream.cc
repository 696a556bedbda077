#include "vocalis/synthesis/hmm/embedded/frame_stream.h"

namespace speech::fenra::hmm {

void FrameDensity(const Pdf& pdf, int static_dim, bool edge, FramePdf* frame) {
  frame->resize(pdf.size());
  for (size_t i = 0; i < pdf.size(); ++i) {
    const bool free = edge && static_cast<int>(i) >= static_dim;
    (*frame)[i] = {pdf[i].mean, free ? 0.0f : SafeReciprocal(pdf[i].variance)};
  }
}

bool FrameStream::Init(const DynamicWindowSet& windows, int vector_length, int static_dim,
                       int range, const GvModel* gv) {
  vector_length_ = vector_length;
  static_dim_ = static_dim;
  next_entry_ = 0;
  run_ = 0;
  run_offset_ = 0;
  return generator_.Init(windows, vector_length, static_dim, range, gv);
}

void FrameStream::Prime() {
  next_entry_ = 0;
  run_ = 0;
  run_offset_ = 0;
  // Only the frames that exist are loaded: a list no longer than the look-ahead goes on with its
  // last frame's density and is never given the free frame, which follows only in Advance.
  const int frames = num_frames();
  for (int i = 0; i <= delay(); ++i) {
    if (i < frames) Feed(i);
    generator_.Step(use_gv, gv_on_dimension0, use_gv ? &gv_mask : nullptr);
  }
  next_entry_ = delay() + 1;
}

void FrameStream::Advance() {
  Feed(next_entry_++);
  generator_.Step(use_gv, gv_on_dimension0, use_gv ? &gv_mask : nullptr);
}

void FrameStream::AppendRun(const Pdf& pdf, uint32_t frames, bool edge) {
  if (frames == 0) return;
  runs_.push_back({&pdf, frames, edge});
  run_frames_ += static_cast<int>(frames);
}

void FrameStream::Clear() {
  pdfs.clear();
  runs_.clear();
  run_frames_ = 0;
  run_ = 0;
  run_offset_ = 0;
}

FramePdf FrameStream::Entry(int frame) const {
  if (runs_.empty()) return pdfs[frame];
  FramePdf entry;
  for (const Run& run : runs_) {
    if (frame < static_cast<int>(run.frames)) {
      FrameDensity(*run.pdf, static_dim_, run.edge, &entry);
      break;
    }
    frame -= static_cast<int>(run.frames);
  }
  return entry;
}

const FramePdf& FrameStream::NextRunEntry() {
  const Run& run = runs_[run_];
  // The frames of one run share their entry: it is made at the run's first frame.
  if (run_offset_ == 0) FrameDensity(*run.pdf, static_dim_, run.edge, &run_entry_);
  if (++run_offset_ == run.frames) {
    ++run_;
    run_offset_ = 0;
  }
  return run_entry_;
}

void FrameStream::Feed(int entry) {
  const int count = num_frames();
  if (entry < count) {
    // Entries are fed in order from the first, so the runs are walked rather than searched.
    generator_.SetPdf(runs_.empty() ? pdfs[entry] : NextRunEntry());
  } else if (entry == count) {
    generator_.SetPdf(FramePdf(vector_length_, {0.0f, 0.0f}));
  }
}

}  // namespace speech::fenra::hmm
