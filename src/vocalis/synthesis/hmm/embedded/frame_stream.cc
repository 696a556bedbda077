#include "vocalis/synthesis/hmm/embedded/frame_stream.h"

namespace speech::fenra::hmm {

bool FrameStream::Init(const DynamicWindowSet& windows, int vector_length, int static_dim,
                       int range, const GvModel* gv) {
  vector_length_ = vector_length;
  static_dim_ = static_dim;
  next_entry_ = 0;
  return generator_.Init(windows, vector_length, static_dim, range, gv);
}

void FrameStream::Prime() {
  next_entry_ = 0;
  for (int i = 0; i <= delay(); ++i) Advance();
}

void FrameStream::Advance() {
  Feed(next_entry_++);
  generator_.Step(use_gv, gv_on_dimension0, use_gv ? &gv_mask : nullptr);
}

void FrameStream::Feed(int entry) {
  const int count = static_cast<int>(pdfs.size());
  if (entry < count) {
    generator_.SetPdf(pdfs[entry]);
  } else if (entry == count) {
    generator_.SetPdf(FramePdf(vector_length_, {0.0f, 0.0f}));
  }
}

}  // namespace speech::fenra::hmm
