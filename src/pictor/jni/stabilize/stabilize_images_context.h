// The native state behind one Java StabilizeImages object: the burst being taken in, the driver,
// and the results. Two ways of working: streaming (the default) hands every frame to the driver at
// once and warps outputs on demand from frames handed in again; batch keeps the frames added since
// the last ClearImages() or Stabilize(), stabilises them in one go, closing the loop when the last
// frame leads back to the first, and keeps the finished outputs only (no selected indices and no
// mapping grids).
//
// Frames are RGBA bitmaps as buffers of four interleaved byte channels with packed rows. The
// context takes no lock: calls for one object must not overlap, which the natives see to.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pictor/pipelines/frame/buffer.h"
#include "pictor/stabilize/driver/stabilize_images.h"

namespace video::stabilization {

class StabilizeImagesContext {
 public:
  StabilizeImagesContext();
  ~StabilizeImagesContext();

  // 1 when the frame was taken, -1 when it was refused (wrong format, a large change of aspect,
  // or a frame that the driver would not use). The first frame of a burst fixes the sizes.
  int AddImage(const buffer_t& bitmap);
  bool Stabilize();
  // Streaming: `index` names an input frame, warped from `input`; batch: a position in the
  // output list, and `input` is not read. `output` must have the output size.
  bool GetOutput(int index, const buffer_t& input, const buffer_t& output);
  // False, with nothing written, before a streaming burst made mapping grids.
  bool GetMappingGridDimensions(int* width, int* height, int* spacing) const;
  // Writes the half-precision displacements of output `index`'s grid, x then y per vertex, if
  // `capacity_bytes` holds them. False, with nothing written, otherwise.
  bool GetMappingGrid(int index, uint8_t* buffer, int64_t capacity_bytes) const;

  void ClearImages();
  // The mode of a burst is fixed by its first frame: a change is refused, with a log line, until
  // ClearImages().
  void SetStreamingMode(bool streaming);
  void SetSelectedFrameRatio(float ratio);
  void SetDebugMode(bool debug);

  const std::vector<int>& selected_indices() const { return selected_indices_; }
  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }

 private:
  StabilizeImagesOptions BuildOptions() const;
  void StartBurst(int width, int height);
  // The bitmap at the working size: a view when it has it, else a resized copy.
  cvx::Mat AtWorkingSize(const buffer_t& bitmap) const;
  bool StabilizeStreaming();
  bool StabilizeBatch();
  bool CopyOut(const cvx::Mat& frame, const buffer_t& output) const;

  std::vector<cvx::Mat> input_frames_;   // Batch: the frames of the burst.
  std::vector<cvx::Mat> output_frames_;  // Batch: the outputs of the last stabilisation.
  bool debug_mode_ = false;
  bool first_frame_pending_ = true;
  int output_width_ = 0;
  int output_height_ = 0;
  int input_width_ = 0;
  int input_height_ = 0;
  bool streaming_mode_ = true;
  std::vector<int> selected_indices_;
  std::unique_ptr<StabilizeImages> stabilizer_;  // Streaming: the driver of the current burst.
  float selected_frame_ratio_ = 1;               // Kept for the application; nothing reads it.
  int frame_count_ = 0;
  bool use_frame_selection_ = false;  // No native method changes it.
};

}  // namespace video::stabilization
