#include "pictor/jni/stabilize/stabilize_images_context.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "base/logging.h"
#include "pictor/stabilize/crop/cropper_util.h"
#include "pictor/stabilize/driver/stabilize_images_options.h"
#include "pictor/stabilize/motion/support/measure_time.h"

namespace video::stabilization {
namespace {

constexpr int kChannels = 4;
// Frames of a burst may differ in size, but not in shape by more than this ratio.
constexpr float kMaxAspectChange = 1.3f;

int Width(const buffer_t& b) { return b.extent[0]; }
int Height(const buffer_t& b) { return b.extent[1]; }
bool IsRgba(const buffer_t& b) { return b.host != nullptr && b.extent[2] == kChannels; }
// A bitmap without a pixel has no aspect ratio, and nothing to resize.
bool IsEmpty(const buffer_t& b) { return Width(b) <= 0 || Height(b) <= 0; }

// A view of the bitmap's pixels, whose rows are packed.
cvx::Mat ViewOfBitmap(const buffer_t& bitmap) {
  return cvx::Mat(Height(bitmap), Width(bitmap), CV_8UC4, bitmap.host);
}

float AspectRatio(int width, int height) {
  return static_cast<float>(width) / static_cast<float>(height);
}

}  // namespace

StabilizeImagesContext::StabilizeImagesContext() = default;
StabilizeImagesContext::~StabilizeImagesContext() = default;

StabilizeImagesOptions StabilizeImagesContext::BuildOptions() const {
  StabilizeImagesOptions options;
  StabilizeImagesJniOptions(use_frame_selection_, debug_mode_, &options);
  return options;
}

void StabilizeImagesContext::StartBurst(int width, int height) {
  first_frame_pending_ = false;
  output_width_ = width;
  output_height_ = debug_mode_ ? 2 * height : height;
  input_width_ = width;
  input_height_ = height;
  // A batch burst has no driver: the previous streaming burst's must not answer for it.
  stabilizer_ = streaming_mode_ ? std::make_unique<StabilizeImages>(BuildOptions()) : nullptr;
}

cvx::Mat StabilizeImagesContext::AtWorkingSize(const buffer_t& bitmap) const {
  const cvx::Mat view = ViewOfBitmap(bitmap);
  if (Width(bitmap) == input_width_ && Height(bitmap) == input_height_) return view;
  cv::Mat resized;
  cv::resize(view, resized, cv::Size(input_width_, input_height_), 0, 0, cv::INTER_LINEAR);
  return cvx::Mat::ViewOf(resized);
}

int StabilizeImagesContext::AddImage(const buffer_t& bitmap) {
  SetTimeMeasurement(false);
  if (!IsRgba(bitmap)) {
    LOG(ERROR) << "Trying to call addImage with an image that is not RGBA.";
    return -1;
  }
  // It would leave the burst without a size.
  if (IsEmpty(bitmap)) {
    LOG(ERROR) << "Trying to call addImage with an empty image of " << Width(bitmap) << "x"
               << Height(bitmap) << ".";
    return -1;
  }
  if (first_frame_pending_) StartBurst(Width(bitmap), Height(bitmap));

  const float burst_ratio = AspectRatio(input_width_, input_height_);
  const float frame_ratio = AspectRatio(Width(bitmap), Height(bitmap));
  if (std::max(burst_ratio, frame_ratio) / std::min(burst_ratio, frame_ratio) > kMaxAspectChange) {
    LOG(ERROR) << "Large change in aspect ratio. Aborting.";
    return -1;
  }
  const bool working_size = Width(bitmap) == input_width_ && Height(bitmap) == input_height_;
  if (!working_size) LOG(WARNING) << "Resizing image.";
  const cvx::Mat frame = AtWorkingSize(bitmap);
  if (streaming_mode_) {
    LOG(INFO) << "Calling StabilizeImages::AddFrame()";
    // A frame that the driver refused is not in the burst: answering 1 would report it taken.
    // It is not counted either.
    if (!stabilizer_->AddFrame(frame)) return -1;
  } else {
    // The application may reuse its bitmap: keep a copy.
    input_frames_.push_back(working_size ? frame.clone() : frame);
  }
  ++frame_count_;
  return 1;
}

bool StabilizeImagesContext::Stabilize() {
  MEASURE_TIME("Stabilizer::stabilize");
  output_frames_.clear();
  const bool stabilized = streaming_mode_ ? StabilizeStreaming() : StabilizeBatch();
  input_frames_.clear();
  return stabilized;
}

bool StabilizeImagesContext::StabilizeStreaming() {
  if (stabilizer_ == nullptr) {
    LOG(ERROR) << "No burst to stabilize: no frame was added.";
    return false;
  }
  int first_index = 0;
  int last_index = 0;
  bool can_loop_close = false;
  if (!stabilizer_->StabilizeAll(&first_index, &last_index, &can_loop_close)) return false;
  bool closed_loop = false;
  bool sequence_rejected = false;
  // The frames are not kept, so the loop is not closed by comparing the last with the first.
  return stabilizer_->Stabilize({}, {}, can_loop_close, &selected_indices_, &closed_loop,
                                &sequence_rejected);
}

// The whole burst in one call, which closes the loop when the last frame leads back to the
// first. Only the output frames are kept: no indices, and no driver for mapping grids.
bool StabilizeImagesContext::StabilizeBatch() {
  if (input_frames_.empty()) {
    LOG(ERROR) << "No burst to stabilize: no frame was added.";
    return false;
  }
  StabilizeFramesResult result;
  if (!StabilizeImages::StabilizeFrames(BuildOptions(), input_frames_, nullptr, &result)) {
    return false;
  }
  if (result.output_frames.size() != input_frames_.size()) {
    LOG(ERROR) << "Failed to stabilize: # of inputs: " << input_frames_.size()
               << " is different from the output size: " << result.output_frames.size();
    return false;
  }
  output_frames_ = std::move(result.output_frames);
  return true;
}

bool StabilizeImagesContext::CopyOut(const cvx::Mat& frame, const buffer_t& output) const {
  // A frame of another size (made before a change of debug mode, or a copy of an unwarped
  // frame) cannot fill the bitmap.
  if (frame.cols != output_width_ || frame.rows != output_height_ || frame.type() != CV_8UC4) {
    LOG(ERROR) << "Output frame is " << frame.cols << "x" << frame.rows << ", not the "
               << output_width_ << "x" << output_height_ << " of the output bitmap.";
    return false;
  }
  cvx::Mat destination = ViewOfBitmap(output);
  frame.copyTo(destination);
  return true;
}

bool StabilizeImagesContext::GetOutput(int index, const buffer_t& input, const buffer_t& output) {
  MEASURE_TIME("Stabilizer::getNextOutput");
  if (Width(output) != output_width_ || Height(output) != output_height_ ||
      output.extent[2] != kChannels) {
    LOG(ERROR) << "Output bitmap not initialized to the right dimensions.";
    return false;
  }
  // A streaming frame too is warped only where it can be written.
  if (output.host == nullptr) return false;
  if (streaming_mode_) {
    if (!IsRgba(input)) {
      LOG(ERROR) << "Trying to call addImage with an image that is not RGBA.";
      return false;
    }
    if (IsEmpty(input)) {
      LOG(ERROR) << "Trying to call getOutput with an empty input image of " << Width(input) << "x"
                 << Height(input) << ".";
      return false;
    }
    if (stabilizer_ == nullptr) {
      LOG(ERROR) << "No burst to take output " << index << " from.";
      return false;
    }
    cvx::Mat warped;
    if (!stabilizer_->WarpOutputFrame(index, AtWorkingSize(input), &warped)) return false;
    return CopyOut(warped, output);
  }
  if (output_frames_.empty()) return false;
  if (index < 0 || index >= static_cast<int>(output_frames_.size())) {
    LOG(ERROR) << "No output frame " << index << " among " << output_frames_.size() << ".";
    return false;
  }
  return CopyOut(output_frames_[index], output);
}

bool StabilizeImagesContext::GetMappingGridDimensions(int* width, int* height, int* spacing) const {
  // The grids are the driver's, which stays with them until the next burst's first frame: a
  // change of mode in between leaves them readable, as GetMappingGrid reads them. A batch burst
  // has no driver.
  if (stabilizer_ == nullptr && !streaming_mode_) {
    LOG(ERROR) << "No mapping grids: a batch burst gives its output frames only.";
    return false;
  }
  if (stabilizer_ == nullptr || !stabilizer_->HasWarpGrids()) {
    LOG(ERROR) << "No mapping grids: no burst of several frames was stabilized.";
    return false;
  }
  stabilizer_->GetWarpGridDimensions(width, height, spacing);
  return true;
}

bool StabilizeImagesContext::GetMappingGrid(int index, uint8_t* buffer,
                                            int64_t capacity_bytes) const {
  WarpGrid grid;
  if (stabilizer_ == nullptr || !stabilizer_->GetWarpGrid(index, &grid)) {
    LOG(ERROR) << "Unable to get warp grid for index: " << index;
    return false;
  }
  CompactWarpGrid compact;
  ToCompactWarpGrid(grid, &compact);
  const int64_t bytes = static_cast<int64_t>(compact.displacements.size()) * sizeof(uint16_t);
  if (buffer == nullptr || capacity_bytes < bytes) {
    LOG(ERROR) << "The buffer for the mapping grid must be direct and hold " << bytes << " bytes.";
    return false;
  }
  std::memcpy(buffer, compact.displacements.data(), bytes);
  return true;
}

void StabilizeImagesContext::ClearImages() {
  selected_indices_.clear();
  input_frames_.clear();
  first_frame_pending_ = true;
  frame_count_ = 0;
}

void StabilizeImagesContext::SetStreamingMode(bool streaming) {
  if (streaming == streaming_mode_) return;
  // The frames taken so far went to the driver or to the batch, which the other mode cannot use.
  if (!first_frame_pending_) {
    LOG(ERROR)
        << "Cannot change the streaming mode once a burst has frames: clear the images first.";
    return;
  }
  streaming_mode_ = streaming;
}

void StabilizeImagesContext::SetSelectedFrameRatio(float ratio) {
  if (ratio < 0 || ratio > 1) {
    LOG(ERROR) << "Ratio out of bound.";
    return;
  }
  selected_frame_ratio_ = ratio;
}

void StabilizeImagesContext::SetDebugMode(bool debug) {
  debug_mode_ = debug;
  if (debug) LOG(INFO) << "Stabilizer debug mode has been enabled.";
}

}  // namespace video::stabilization
