#include "pictor/stabilize/path/stabilizer.h"

#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/path/warp_points.h"

namespace video::stabilization {

namespace {

constexpr char kCamera[] = "camera";
constexpr char kCrop[] = "crop";
constexpr char kStablePath[] = "stable_path";
constexpr char kCropScale[] = "crop_scale";
constexpr float kMaxLoopDisplacement = 0.1f;

// The item of a frame, taken out of the buffer; or, when the frame stays in it, a copy.
template <typename T>
std::unique_ptr<T> TakeDatum(StreamingBuffer* buffer, const char* tag, int frame, bool stays) {
  if (stays) return std::make_unique<T>(*buffer->GetDatum<T>(tag, frame));
  return buffer->ReleaseDatum<T>(tag, frame);
}

}  // namespace

Stabilizer::Stabilizer(const StabilizerOptions& options, int frame_width, int frame_height)
    : options_(options) {
  buffer_ = std::make_unique<StreamingBuffer>(
      std::vector<TaggedType>{TaggedPointerType<CameraMotion>(kCamera),
                              TaggedPointerType<AffineModel>(kCrop),
                              TaggedPointerType<StabilizedCameraPathFrame>(kStablePath),
                              TaggedPointerType<Vector2f>(kCropScale)},
      options_.look_ahead_frames());
  auto* path_options =
      options_.mutable_motion_stabilization_options()->mutable_optimal_space_time_path_options();
  close_loop_ = path_options->close_loop() || options_.close_loop();
  if (close_loop_) {
    path_options->set_close_loop(true);
    if (options_.clip_size() > 0) {
      LOG(FATAL) << "For loop closing, clip-based processing should be"
                 << " disabled. Set clip_size to -1.";
    }
  }
  crop_scale_x_ = options_.motion_stabilization_options().crop_scale_x();
  crop_scale_y_ = options_.motion_stabilization_options().crop_scale_y();
  motion_filter_ =
      std::make_unique<MotionFilter>(options_.motion_filter_options(), frame_width, frame_height);
  motion_stabilization_ = std::make_unique<MotionStabilization>(
      options_.motion_stabilization_options(), frame_width, frame_height);
  crop_length_recommendation_ = std::make_unique<CropLengthRecommendation>(
      options_.crop_length_recommendation_options(), options_.crop_model_options(), frame_width,
      frame_height, crop_scale_x_, crop_scale_y_);
}

Stabilizer::~Stabilizer() = default;

void Stabilizer::AddCameraMotion(const CameraMotion& motion) { new_motions_.push_back(motion); }

void Stabilizer::ProcessFrames(bool flush,
                               std::vector<std::unique_ptr<CropTransform>>* crop_transforms,
                               std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames,
                               std::vector<std::unique_ptr<CameraMotion>>* camera_motions) {
  CHECK_WITH_TEXT(crop_transforms != nullptr, "crop_transform");
  if (options_.apply_motion_filter()) motion_filter_->ProcessStreaming(flush, &new_motions_);

  std::vector<AffineModel> crops;
  std::vector<CameraMotion> motions;
  std::vector<StabilizedCameraPathFrame> stable_path;
  const int look_ahead = flush ? 0 : options_.look_ahead_frames();
  const int constrain = flush ? 0 : options_.num_constrain_frames();
  const Vector2f crop_scale = motion_stabilization_->ComputeStabilizedPath(
      new_motions_, look_ahead, constrain, nullptr, &crops, &motions, &stable_path);
  new_motions_.clear();

  CHECK(buffer_->HaveEqualSize(buffer_->AllTags()));
  for (const CameraMotion& motion : motions) buffer_->AddDatum(kCamera, motion);
  for (const AffineModel& crop : crops) buffer_->AddDatum(kCrop, crop);
  for (const StabilizedCameraPathFrame& frame : stable_path) buffer_->AddDatum(kStablePath, frame);
  for (size_t i = 0; i < crops.size(); ++i) buffer_->AddDatum(kCropScale, crop_scale);
  CHECK(buffer_->HaveEqualSize(buffer_->AllTags()));

  // A closed loop ends, for the recommendation, where it began.
  if (close_loop_) {
    CHECK(flush);
    CHECK_GT(buffer_->BufferSize("camera"), 0);
    CHECK_GT(buffer_->BufferSize("crop"), 0);
    buffer_->AddDatum(kCamera, *buffer_->GetDatum<CameraMotion>(kCamera, 0));
    buffer_->AddDatum(kCrop, *buffer_->GetDatum<AffineModel>(kCrop, 0));
  }
  CHECK(buffer_->IsInitialized<CameraMotion>("camera"));
  CHECK(buffer_->IsInitialized<AffineModel>("crop"));

  CameraMotionRefs motion_refs;
  for (const CameraMotion* motion : buffer_->GetConstReferences<CameraMotion>(kCamera)) {
    motion_refs.push_back(*motion);
  }
  AffineModelRefs crop_refs;
  for (const AffineModel* crop : buffer_->GetConstReferences<AffineModel>(kCrop)) {
    crop_refs.push_back(*crop);
  }
  std::vector<int> key_frames =
      crop_length_recommendation_->ComputeKeyframes(motion_refs, crop_refs);

  if (close_loop_) {
    CHECK_GT(buffer_->MaxBufferSize(), 0);
    buffer_->DiscardDatumFromEnd(kCamera, 1);
    buffer_->DiscardDatumFromEnd(kCrop, 1);
    CHECK(buffer_->HaveEqualSize(buffer_->AllTags()));
    if (!key_frames.empty() && key_frames.back() >= buffer_->MaxBufferSize()) {
      key_frames.pop_back();
    }
  }

  // Each output renumbers the buffer so that the batch's last frame becomes item 0.
  int previous = 0;
  for (int key_frame : key_frames) {
    OutputFrames(key_frame - previous, crop_transforms, path_frames, camera_motions);
    previous = key_frame;
  }
  if (flush && buffer_->MaxBufferSize() >= 1) {
    OutputFrames(buffer_->MaxBufferSize() - 1, crop_transforms, path_frames, camera_motions);
    CHECK_EQ(1, buffer_->MaxBufferSize());
  }
}

void Stabilizer::OutputFrames(int last_index,
                              std::vector<std::unique_ptr<CropTransform>>* crop_transforms,
                              std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames,
                              std::vector<std::unique_ptr<CameraMotion>>* camera_motions) {
  CHECK(buffer_->HaveEqualSize(buffer_->AllTags()));
  CHECK_WITH_TEXT(crop_transforms != nullptr, "crop");
  // Item 0 is the last frame of the previous output, already handed out.
  const int start = num_frames_output_ > 0 ? 1 : 0;
  for (int i = start; i <= last_index; ++i) {
    // The batch's last frame stays as item 0 of the next one.
    const bool stays = i == last_index;
    if (camera_motions) {
      camera_motions->push_back(TakeDatum<CameraMotion>(buffer_.get(), kCamera, i, stays));
    }
    const auto crop = TakeDatum<AffineModel>(buffer_.get(), kCrop, i, stays);
    const auto scale = TakeDatum<Vector2f>(buffer_.get(), kCropScale, i, stays);
    auto transform = std::make_unique<CropTransform>();
    *transform->mutable_transform() = HomographyAdapter::From(*crop);
    transform->set_crop_scale_x(scale->x);
    transform->set_crop_scale_y(scale->y);
    transform->set_clip_boundary(i == 0 || i == last_index);
    crop_transforms->push_back(std::move(transform));
    if (path_frames) {
      path_frames->push_back(
          TakeDatum<StabilizedCameraPathFrame>(buffer_.get(), kStablePath, i, stays));
    }
    ++num_frames_output_;
  }
  buffer_->DiscardData(buffer_->AllTags(), last_index);
}

bool IsLoopMotionSmall(const std::vector<const StabilizedCameraPathFrame*>& frames) {
  if (frames.empty()) return true;
  const float displacement = AccumulatedGridDisplacement(frames, true);
  const double diagonal =
      std::hypot(static_cast<double>(static_cast<int>(frames.back()->frame_width())),
                 static_cast<double>(static_cast<int>(frames.back()->frame_height())));
  return static_cast<float>(displacement / diagonal) < kMaxLoopDisplacement;
}

}  // namespace video::stabilization
