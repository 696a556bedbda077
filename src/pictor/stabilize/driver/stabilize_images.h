// The stabiliser's driver: one object stabilises one burst of frames. It runs motion analysis as
// frames come in, then chooses the frames to keep, closes the loop from the last frame back to the
// first when asked, solves the camera path and its crops, stabilises tone, and warps frames.
//
// Streaming order: AddFrame per frame, StabilizeAll, Stabilize, then WarpOutputFrame and the grid
// queries in any order. StabilizeFrames runs the whole road over a list of frames at once. A driver
// is not reused for a second burst; once Stabilize has closed the loop, AddFrame, StabilizeAll
// and Stabilize are refused with a log line.
#pragma once

#include <memory>
#include <vector>

#include "pictor/stabilize/crop/cropper_util.h"
#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/cropper_util.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"
#include "pictor/stabilize/schemas/stabilize_images.pb.h"
#include "pictor/stabilize/schemas/tone_models.pb.h"

namespace video::stabilization {

class CropperWrapper;
class FrameSelection;
class MotionAnalysis;
class SequenceSelection;
class ToneEstimation;
class ToneWarp;

using FramePoints = std::vector<Vector2f>;

// Ends the crop records of a closed loop: the last record no longer ends a chunk, and a copy of the
// first follows, marked as the virtual frame that leads back to it.
void AppendLoopRecord(std::vector<CropTransform>* crop_transforms);

struct StabilizeFramesResult {
  std::vector<cvx::Mat> output_frames;     // One per kept frame, in output order.
  std::vector<FramePoints> output_points;  // The caller's points of each kept frame, if given.
  std::vector<int> selected_indices;       // The input index of each kept frame.
  bool closed_loop = false;
  bool sequence_rejected = false;  // The post-stabilisation check refused the burst.
};

class StabilizeImages {
 public:
  explicit StabilizeImages(const StabilizeImagesOptions& options);
  ~StabilizeImages();

  // Analyses one frame; `points` may be null, but must be given with every frame or none. The
  // first frame fixes the working size. False, with a log line and nothing changed, for an empty
  // frame, a frame of another size, or points given unlike before.
  bool AddFrame(const cvx::Mat& frame, const FramePoints* points = nullptr);

  // Finishes motion analysis and selection; on success the first and last kept input indices,
  // and whether frame selection found that the loop can close.
  bool StabilizeAll(int* first_index, int* last_index, bool* can_loop_close);

  // Everything after selection. The frames, which may be empty, serve loop closing by comparison:
  // the loop is closed when the motion from the last frame back to the first, measured on
  // features the two share, stays within the continuity bounds of the whole burst.
  bool Stabilize(const cvx::Mat& first_frame, const cvx::Mat& last_frame, bool can_loop_close,
                 std::vector<int>* selected_indices, bool* closed_loop,
                 bool* sequence_rejected = nullptr);

  // The whole road in one call. `points` is null or holds one list per frame.
  static bool StabilizeFrames(const StabilizeImagesOptions& options,
                              const std::vector<cvx::Mat>& frames,
                              const std::vector<FramePoints>* points,
                              StabilizeFramesResult* result);

  // Warps the kept frame of input index `input_index`; false when it was not kept. The frame must
  // have the working size (fatal otherwise). A burst that kept a single frame gets it copied.
  bool WarpOutputFrame(int input_index, const cvx::Mat& input_frame, cvx::Mat* output_frame,
                       FramePoints* output_points = nullptr);

  // The mapping grid of a kept frame; false when it was not kept or no grids exist.
  bool GetWarpGrid(int input_index, WarpGrid* grid) const;
  // Of the first kept frame's grid; needs HasWarpGrids().
  void GetWarpGridDimensions(int* width, int* height, int* spacing) const;
  // Whether Stabilize made the cropper (it does not for fewer than two kept frames).
  bool HasWarpGrids() const { return cropper_wrapper_ != nullptr; }

  int output_width() const { return output_width_; }
  int output_height() const { return output_height_; }

 private:
  friend struct StabilizeImagesTestPeer;  // Reads the per-frame lists in tests.

  void Reset();
  // Once the lists hold a closed loop, nothing more can be added or stabilised: ERROR and true.
  // The lists then end in the way back to the first frame. Stabilising again would append a
  // second copy of the first frame and solve the earlier copy as a frame that is shown, and a
  // frame added after it would follow the copy, so that the kept indices would name copies of
  // the first frame in place of input frames.
  bool RefusedAfterLoop(const char* operation) const;
  void InitializeForSize(int width, int height);
  void FlushMotionAnalysis(bool flush, std::vector<CameraMotion>* camera_motions,
                           std::vector<RegionFlowFeatureList>* region_flows,
                           std::vector<ToneChange>* tone_changes);
  bool ComputeCameraMotions(const std::vector<cvx::Mat>& frames,
                            std::vector<CameraMotion>* camera_motions,
                            std::vector<RegionFlowFeatureList>* region_flows,
                            std::vector<ToneChange>* tone_changes) const;

  bool SelectFrames(bool* can_loop_close);
  bool SelectByFrameSelection(bool* can_loop_close);
  // Keeps the entries of the selected positions in every per-frame list that has entries.
  int TrimToSelection(const std::vector<int>& selection);
  bool CloseLoop(const cvx::Mat& from_frame, const cvx::Mat& to_frame, bool* closed);
  bool CloseLoopFromMotions(bool can_loop_close);
  void PlayBackwards();
  bool ComputeCropTransforms(bool closed_loop,
                             std::vector<std::unique_ptr<StabilizedCameraPathFrame>>* path_frames);
  void OpenLoop(bool* closed_loop);
  bool CheckStabilizedSequence(bool* closed_loop, bool* sequence_rejected);
  void StabilizeTone();
  void AppendLoopFrame();
  void CreateCropperWrapper(bool path_check_passed, bool closed_loop, bool can_loop_close);

  int PositionOf(int input_index) const;
  cvx::Mat ToneWarped(int position, const cvx::Mat& input);

  StabilizeImagesOptions options_;
  std::unique_ptr<MotionAnalysis> motion_analysis_;
  std::unique_ptr<SequenceSelection> sequence_selection_;
  std::unique_ptr<FrameSelection> frame_selection_;
  std::unique_ptr<ToneEstimation> tone_estimation_;
  std::unique_ptr<CropperWrapper> cropper_wrapper_;
  std::unique_ptr<ToneWarp> tone_warp_;  // Made by the first tone-warped output.
  int output_width_ = 0;
  int output_height_ = 0;
  int input_width_ = 0;
  int input_height_ = 0;
  int first_frame_width_ = 0;
  int first_frame_height_ = 0;
  bool first_frame_had_points_ = false;  // Whether the burst comes with points.
  int frame_count_ = 0;
  bool loop_in_lists_ = false;  // The lists end in the way back from the last frame to the first.
  cvx::Mat prev_frame_;         // Kept with colour normalisation only.
  cvx::Mat last_frame_;

  // One entry per frame position. The motion and flow of position 0 describe nothing, except
  // after loop closing, when they lead from the last frame back to the first.
  std::vector<CameraMotion> camera_motions_;
  std::vector<RegionFlowFeatureList> region_flows_;
  std::vector<ToneChange> tone_changes_;
  std::vector<CropTransform> crop_transforms_;
  std::vector<GainBiasModel> gain_bias_models_;
  std::vector<FramePoints> points_;    // Empty when no frame came with points.
  std::vector<int> selected_indices_;  // The input index of each position.
};

}  // namespace video::stabilization
