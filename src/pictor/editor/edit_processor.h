// The editing engine of one photo. In order of use: InitializeImage(), SetEditList() for a photo
// that was edited before, ComputeEditingData() on a worker thread, and then any number of parameter
// changes and renders.
//
// Any thread may call any operation. One that fails logs why and returns false.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "pictor/editor/auto_enhance_processor.h"
#include "pictor/editor/rw_mutex.h"
#include "pictor/schemas/edit_list.pb.h"

namespace kelvra_editing_mobile {

class SharedAssetsReader;

class EditProcessor {
 public:
  using Image = std::unique_ptr<pictor::PixelBytes>;

  enum class EstimationMode { kNone, kCropAndRotateOnly, kFull };
  enum class ComputeState { kRunning, kDone, kCancelled };

  EditProcessor();

  // Starts over with a copy of an image of bytes with 3 or 4 channels.
  bool InitializeImage(const buffer_t& input);

  // Whether faces are looked for at every roll angle, and the photo is turned by them.
  void SetAnyFaceRotation(bool any_rotation);

  // Takes the edits and the stored data of a list. Refuses one that the editor cannot reproduce.
  bool SetEditList(const kelvra_editing_filters::EditList& list);

  // Finds the faces unless the edit list had them, estimates the automatic values and makes the pop
  // image. It can succeed once for each image.
  bool ComputeEditingData();

  // Makes ComputeEditingData() leave out the estimation.
  void SkipEstimation() { mode_ = EstimationMode::kNone; }

  // Makes ComputeEditingData() fail before its next stage. No effect once that is done.
  void CancelComputeEditingData();

  ComputeState state() const { return state_; }

  // The fields that record an opened edit list's crop keep their values.
  void SetPipelineParams(const PipelineParams& params);
  PipelineParams GetPipelineParams() const;

  // Each overwrites its group of fields with the estimates. These and GetEditList() fail while an
  // estimation is still to come.
  bool GetAdjustmentsAutoParams(PipelineParams* params) const;
  bool GetCropAndRotateAutoParams(PipelineParams* params) const;

  bool GetEditList(kelvra_editing_filters::EditList* list, bool skip_noop_filters) const;

  // The advanced values that have about the effect of these two sliders on this photo.
  bool GetAdvancedParams(float light, float color, AdvancedParams* out) const;

  // Renders the current parameters at full resolution into a planar RGB image.
  bool RunPipeline(Image* result) const;

  // The same with less memory: it uses up the photo, until the next InitializeImage(). The photo
  // stays when `reserve` refuses the size of the result, which it is asked before the render.
  bool RunPipelineAndFinalize(const AutoEnhanceProcessor::Reservation& reserve, Image* result);

  bool GetLookThumbnails(int size, std::vector<LookThumbnail>* out) const;

  // The preview's textures, as RGBA without row padding. The pop image is scaled down to `max_size`
  // pixels a side.
  bool GetColorLightLUTs(const PipelineParams& params, Image* out) const;
  bool GetPopImage(int max_size, Image* out) const;

  // Makes the colour table of these parameters ahead of GetColorLightLUTs(), which then hands it
  // out, or fails once as this did, without making it again. For a caller of GetColorLightLUTs()
  // that holds a lock which others wait for: the table is made on the shared worker pool, where a
  // thread that waits for its own tasks may run another photo's meanwhile.
  // A processor without the statistics of a photo makes none, and GetColorLightLUTs() fails and
  // logs it as it does unprepared.
  void PrepareColorLightLUTs(const PipelineParams& params) const;
  // Whether a table that PrepareColorLightLUTs() made for these parameters waits to be handed out.
  bool HasPreparedColorLightLUTs(const PipelineParams& params) const;

 private:
  // These need the locks of what they touch.
  void Reset();
  bool DetectFaces(const SharedAssetsReader& assets);
  bool EstimateParams();

  bool IsEstimationPending() const;
  bool CopyEstimates(void (*copy)(const PipelineParams& from, PipelineParams* to),
                     PipelineParams* params) const;

  std::atomic<EstimationMode> mode_ = EstimationMode::kFull;
  std::atomic<ComputeState> state_ = ComputeState::kRunning;
  std::atomic<bool> any_face_rotation_ = false;

  // The locks are taken in the order in which they stand here, after that of the shared assets.

  // Guards the photo of auto_enhance_, and the generation.
  mutable RWMutex image_mutex_;
  AutoEnhanceProcessor auto_enhance_;
  bool second_generation_ = false;

  // Guards what is computed from the photo, the pop image of auto_enhance_ included.
  mutable RWMutex computed_mutex_;
  Image low_res_image_;  // These two are freed after the estimation.
  Image ycbcr_image_;
  PipelineParams estimated_params_;
  kelvra_editing_filters::EditListData edit_list_data_;
  int32_t edit_list_version_ = 1;

  mutable RWMutex params_mutex_;
  PipelineParams current_params_;

  mutable RWMutex color_light_mutex_;
  std::unique_ptr<ColorLightInterface> color_light_;

  // The table of PrepareColorLightLUTs(), null if it failed; of the statistics of color_light_,
  // which the writer of color_light_mutex_ alone changes.
  struct PreparedTable {
    PipelineParams params;
    Image rgba;
  };
  // Guards prepared_ alone, and is never held while a table is made.
  mutable std::mutex prepared_mutex_;
  mutable std::optional<PreparedTable> prepared_;

  // Needs color_light_mutex_.
  bool MakeColorLightLUTs(const PipelineParams& params, Image* out) const;
  // None unless the prepared table is of these parameters; then whether `out` has a copy of it.
  std::optional<bool> TakePreparedTable(const PipelineParams& params, Image* out) const;
};

}  // namespace kelvra_editing_mobile
