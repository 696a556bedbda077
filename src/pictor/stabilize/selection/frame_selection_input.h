// A frame-selection input turns one kind of per-frame data into the costs that FrameSelection
// minimises: a cost per frame, a cost per transition between consecutive selected frames, and for
// inputs whose transition cost depends on the path chosen so far, a state carried along that path.
// After the search it writes its data for each selected frame into the results.
//
// Inputs are made by name through FrameSelectionInputRegisterer; the four here are registered as
// "CameraMotionInput", "FrameSimilarityInput", "RegionFlowInput" and "SaliencyMaskInput".
#pragma once

#include <any>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/logging.h"
#include "base/packet.h"
#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/frame_selection.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"
#include "pictor/stabilize/selection/registry.h"
#include "pictor/stabilize/selection/solution.h"

namespace video::stabilization {

using FrameSelectionResults = std::vector<std::unique_ptr<FrameSelectionResult>>;

class FrameSelectionInput {
 public:
  virtual ~FrameSelectionInput() = default;

  virtual void Configure(const FrameSelectionInputOptions&) {}

  // Takes one frame's data. False, with an error line and nothing stored, when the packets are not
  // of the number and types that the input expects.
  virtual bool AddData(const std::vector<morvane::Packet>& packets) = 0;
  virtual int NumFrames() const = 0;

  virtual float UnaryCost(int /*frame*/) const { return 0; }
  // The cost of selecting `frame` right after `prev_frame`.
  virtual float PairwiseCost(int /*prev_frame*/, int /*frame*/) const { return 0; }
  // `frame` took `prev_frame` as its best predecessor in the current slot (-1 in the first slot).
  virtual void CommitTransition(int /*prev_frame*/, int /*frame*/) {}
  // Fills `results`, one per selected frame in slot order; it must hold exactly that many.
  virtual void AddResults(const FrameSelectionSolution&, FrameSelectionResults*) const {}

  void SetOptions(const FrameSelectionOptions& options) { options_ = options; }
  // After each slot, the states of the slot just computed become those that costs read.
  void AdvanceSlot() { previous_states_ = current_states_; }

 protected:
  FrameSelectionOptions options_;
  // Per-path state by frame index: the previous slot's, read by the costs, and the current one's,
  // written by CommitTransition.
  std::unordered_map<int, std::any> previous_states_;
  std::unordered_map<int, std::any> current_states_;
};

using FrameSelectionInputRegisterer = Registry<FrameSelectionInput>;

// The features of `from` whose tracks also occur in `to`, re-pointed at where those tracks went.
RegionFlowFeatureList IntersectFeatures(const RegionFlowFeatureList& to,
                                        const RegionFlowFeatureList& from,
                                        std::vector<int>* matched = nullptr);

// The motion of frames first .. last, composed in order; the first frame's motion alone when
// first == last. The caller checks the range (CHECK_RESULT_RANGE).
CameraMotion ComposeMotionRange(const std::deque<CameraMotion>& motions, int first, int last);

// The first frame of each result's range: the frame after the previous selected one (0 for the
// first result). The caller checks that there is one result per selected frame
// (CHECK_ONE_RESULT_PER_SELECTED_FRAME).
std::vector<int> ResultRangeStarts(const FrameSelectionSolution& solution,
                                   const FrameSelectionResults& results);

// The checks of an input's AddResults, expanded where they are used so that a failure is logged
// under the input's own source.
#define CHECK_ONE_RESULT_PER_SELECTED_FRAME(solution, results)           \
  CHECK_WITH_TEXT((results).size() == (solution).selected_frames.size(), \
                  "results->size() == solution.selected_frames.size()")
// `list` names the input's per-frame list in the fatal line.
#define CHECK_RESULT_RANGE(first, last, size, list)                                   \
  CHECK_WITH_TEXT((first) < static_cast<int>(size), "range_start < " list ".size()"); \
  CHECK_WITH_TEXT((last) < static_cast<int>(size), "range_end < " list ".size()")

// Frame similarity: the drift of the chosen path, in frame diagonals. Its transition cost is the
// growth of the squared largest drift along the path, in units of 2 % of the diagonal; blurry or
// invalid frames are shunned in the outer thirds of the burst and unstable ones cost a little.
class FrameSimilarityInput : public FrameSelectionInput {
 public:
  struct PathInfo {
    Vector2f drift;
    float max_drift = 0;
  };

  void Configure(const FrameSelectionInputOptions& options) override;
  // A RegionFlowFeatureList, then a CameraMotion.
  bool AddData(const std::vector<morvane::Packet>& packets) override;
  int NumFrames() const override { return static_cast<int>(camera_motions_.size()); }
  float UnaryCost(int frame) const override;
  float PairwiseCost(int prev_frame, int frame) const override;
  void CommitTransition(int prev_frame, int frame) override;
  // Each result gets the motion composed over its range and the features of its last frame that
  // are tracked from its first.
  void AddResults(const FrameSelectionSolution& solution,
                  FrameSelectionResults* results) const override;

 private:
  bool GetPreviousData(int prev_frame, PathInfo* path) const;
  // The normalised displacement of the grid from frame a to frame b.
  Vector2f NormalisedDisplacement(int a, int b) const;

  std::deque<CameraMotion> camera_motions_;
  std::deque<RegionFlowFeatureList> features_;
  std::deque<LinearSimilarityModel> paths_;  // Accumulated camera path of each frame.
  int frame_width_ = -1;
  int frame_height_ = -1;
  LinearSimilarityModel normalization_;
};

// Camera motion: the squared mean distance by which the motion composed from one selected frame
// to the next moves a grid of points.
class CameraMotionInput : public FrameSelectionInput {
 public:
  bool AddData(const std::vector<morvane::Packet>& packets) override;
  int NumFrames() const override { return static_cast<int>(camera_motions_.size()); }
  float PairwiseCost(int prev_frame, int frame) const override;
  void AddResults(const FrameSelectionSolution& solution,
                  FrameSelectionResults* results) const override;

 private:
  std::deque<CameraMotion> camera_motions_;
};

// Region flow: a tenth of the share of features lost between one selected frame and the next.
class RegionFlowInput : public FrameSelectionInput {
 public:
  bool AddData(const std::vector<morvane::Packet>& packets) override;
  int NumFrames() const override { return static_cast<int>(features_.size()); }
  float PairwiseCost(int prev_frame, int frame) const override;
  void AddResults(const FrameSelectionSolution& solution,
                  FrameSelectionResults* results) const override;

 private:
  std::deque<RegionFlowFeatureList> features_;
};

// Saliency masks (salient pixels 255): the salient area that a frame shares with the area
// accumulated along the path, or a fixed penalty for an almost empty mask.
class SaliencyMaskInput : public FrameSelectionInput {
 public:
  bool AddData(const std::vector<morvane::Packet>& packets) override;
  int NumFrames() const override { return static_cast<int>(masks_.size()); }
  float PairwiseCost(int prev_frame, int frame) const override;
  void CommitTransition(int prev_frame, int frame) override;

 private:
  std::deque<cvx::Mat> masks_;
  std::deque<cvx::Mat> accumulated_masks_;
};

}  // namespace video::stabilization
