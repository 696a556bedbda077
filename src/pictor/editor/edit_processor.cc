#include "pictor/editor/edit_processor.h"

#include <algorithm>
#include <utility>

#include "pictor/editor/edit_list/edit_list_conversion.h"
#include "pictor/editor/edit_list/edit_list_validator.h"
#include "pictor/editor/estimation/estimation_images.h"
#include "pictor/editor/failure.h"
#include "pictor/editor/shared_assets.h"
#include "pictor/faces/face_detection.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/color/lookup_3d.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/edit_processor"

namespace kelvra_editing_mobile {
namespace {

using pictor::PixelBytes;

constexpr float kAnyRollDegrees = 180;

// A longer list holds the four estimated filters, which need not be estimated again.
constexpr int kMaxEntriesWithoutEstimates = 3;

std::unique_ptr<ColorLightInterface> NewColorLight(bool second_generation) {
  return second_generation ? NewColorLightAdvanced() : NewColorLightStandard();
}

// An estimate too slight to see is reported as none.
float Snap(float value, float neutral) { return IsNear(value, neutral, 0.01f) ? neutral : value; }

void CopyAdjustments(const PipelineParams& from, PipelineParams* to) {
  to->lightStrength = Snap(from.lightStrength, 0);
  to->colorStrength = Snap(from.colorStrength, 0);
  to->popStrength = Snap(from.popStrength, 0);
  to->vignetteStrength = Snap(from.vignetteStrength, 0);
  to->vignetteCenterX = from.vignetteCenterX;
  to->vignetteCenterY = from.vignetteCenterY;
}

void CopyCropAndRotation(const PipelineParams& from, PipelineParams* to) {
  to->straightenAngle = Snap(from.straightenAngle, 0);
  to->rotateAngle = Snap(from.rotateAngle, 0);
  to->set_crop({Snap(from.cropLeft, 0), Snap(from.cropTop, 0), Snap(from.cropRight, 1),
                Snap(from.cropBottom, 1)});
}

}  // namespace

EditProcessor::EditProcessor() : color_light_(NewColorLight(IsV2Enabled())) {}

void EditProcessor::Reset() {
  mode_ = EstimationMode::kFull;
  state_ = ComputeState::kRunning;
  any_face_rotation_ = false;
  auto_enhance_.Reset();
  second_generation_ = IsV2Enabled();
  low_res_image_.reset();
  ycbcr_image_.reset();
  estimated_params_ = {};
  edit_list_data_.Clear();
  edit_list_version_ = 1;
  current_params_ = {};
  color_light_ = NewColorLight(second_generation_);
  const std::lock_guard<std::mutex> lock(prepared_mutex_);
  prepared_.reset();
}

bool EditProcessor::InitializeImage(const buffer_t& input) {
  // The shared assets are taken first here too: holding this processor's locks while waiting for
  // them would invert the order of every other operation, and deadlock against a waiting writer.
  const SharedAssetsReader assets;
  const WriterMutexLock image_lock(&image_mutex_);
  const WriterMutexLock computed_lock(&computed_mutex_);
  const WriterMutexLock params_lock(&params_mutex_);
  const WriterMutexLock color_light_lock(&color_light_mutex_);
  Reset();

  auto low_res = std::make_unique<PixelBytes>();
  auto ycbcr = std::make_unique<PixelBytes>();
  if (!auto_enhance_.Initialize(input) || !ComputeLowResImage(input, low_res.get()) ||
      !ComputeYCbCrImage(low_res->buffer(), ycbcr.get()) ||
      !color_light_->ComputeStatistics(input, low_res->buffer(), ycbcr->buffer(),
                                       assets.awb_model())) {
    return false;
  }
  low_res_image_ = std::move(low_res);
  ycbcr_image_ = std::move(ycbcr);
  return true;
}

void EditProcessor::SetAnyFaceRotation(bool any_rotation) {
  any_face_rotation_ = any_rotation;
  auto_enhance_.SetAutoOrientationEnabled(any_rotation);
}

bool EditProcessor::SetEditList(const EditList& list) {
  const SharedAssetsReader assets;
  const ReaderMutexLock image_lock(&image_mutex_);
  const WriterMutexLock computed_lock(&computed_mutex_);
  const WriterMutexLock params_lock(&params_mutex_);
  const PixelBytes* image = auto_enhance_.input_image();
  if (image == nullptr) return FAIL_WITH("GetEditList : invalid input image");

  EditList edits = list;
  const char* format_name = "";
  EstimationMode mode = EstimationMode::kFull;
  switch (ValidateEditList(list)) {
    case EditListClass::kOtherAutoFilters:
      // Another enhancer's estimates give way to ours.
      edits.clear_filters();
      break;
    case EditListClass::kConsumerEditingV2:
      format_name = " (CEV2 protos)";
      break;
    case EditListClass::kKnownFilters:
      format_name = " (AEV3 protos)";
      mode = list.filters_size() > kMaxEntriesWithoutEstimates ? EstimationMode::kCropAndRotateOnly
                                                               : EstimationMode::kFull;
      break;
    case EditListClass::kOtherUserFilters:
    case EditListClass::kInvalid:
      return FAIL_WITH("SetEditList: editlist is invalid, it contains user edits, "
                       << "unknown filters or filters with invalid parameters.");
  }
  // Converted into copies, and the mode stored only with them, so that a list that fails leaves
  // the processor's parameters and mode as they were rather than half converted.
  PipelineParams estimated = estimated_params_;
  PipelineParams current = current_params_;
  if (!ConvertEditListToPipelineParams(edits, image->width(), image->height(), &estimated,
                                       &current)) {
    return FAIL_WITH("SetEditList ConvertEditListToPipelineParams failed" << format_name << ".");
  }
  // Saved by an editor with other looks, or damaged: it would never render.
  if (!HoldsLook(assets.looks(), current.look)) {
    return FAIL_WITH("SetEditList: look " << current.look << " does not exist.");
  }
  mode_ = mode;
  estimated_params_ = estimated;
  current_params_ = current;
  edit_list_version_ = static_cast<int32_t>(list.version());
  edit_list_data_ = list.edit_list_data();
  return true;
}

bool EditProcessor::DetectFaces(const SharedAssetsReader& assets) {
  if (assets.face_module_data() == nullptr) {
    return FAIL_WITH("ComputeEditingData: Face module data is not set yet.");
  }
  if (state_ == ComputeState::kCancelled) {
    return FAIL_WITH("ComputeEditingData: cancelled before face detection.");
  }
  pictor::FaceDetectorSettings settings;
  if (any_face_rotation_) settings.roll = kAnyRollDegrees;
  const int longer_side = std::max(low_res_image_->width(), low_res_image_->height());

  // Face data is saved with the photo, where an empty record means "no faces" for good.
  pictor::EditListFaceData faces;
  if (!FillInFaceData(*assets.face_module_data(), low_res_image_->buffer(), longer_side, settings,
                      &faces)) {
    return FAIL_WITH("ComputeEditingData: FillInFaceData failed.");
  }
  *edit_list_data_.mutable_face_data() = std::move(faces);
  return true;
}

bool EditProcessor::EstimateParams() {
  const EstimationMode mode = mode_;
  if (mode == EstimationMode::kNone) return true;
  if (state_ == ComputeState::kCancelled) {
    return FAIL_WITH("ComputeEditingData: cancelled before EstimateParams().");
  }
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  return auto_enhance_.EstimateParams(
             low_res_image_->buffer(), ycbcr_image_->buffer(), edit_list_data_.face_data(),
             mode == EstimationMode::kCropAndRotateOnly, *color_light_, &estimated_params_) ||
         FAIL_WITH("Parameter estimation failed");
}

bool EditProcessor::ComputeEditingData() {
  const SharedAssetsReader assets;
  const ReaderMutexLock image_lock(&image_mutex_);
  const WriterMutexLock computed_lock(&computed_mutex_);
  if (low_res_image_ == nullptr) return FAIL_WITH("ComputeEditingData: invalid low res image.");
  if (ycbcr_image_ == nullptr) return FAIL_WITH("ComputeEditingData: invalid YCbCr image.");

  if (!edit_list_data_.has_face_data() && !DetectFaces(assets)) return false;
  if (!EstimateParams()) return false;
  low_res_image_.reset();
  ycbcr_image_.reset();

  if (state_ == ComputeState::kCancelled) {
    return FAIL_WITH("ComputeEditingData: cancelled before ComputePopImage().");
  }
  if (!auto_enhance_.ComputePopImage(edit_list_data_.face_data())) {
    return FAIL_WITH("ComputeEditingData: ComputePopImage failed");
  }
  state_ = ComputeState::kDone;
  return true;
}

void EditProcessor::CancelComputeEditingData() {
  ComputeState running = ComputeState::kRunning;
  state_.compare_exchange_strong(running, ComputeState::kCancelled);
}

void EditProcessor::SetPipelineParams(const PipelineParams& params) {
  const WriterMutexLock params_lock(&params_mutex_);
  const PipelineParams previous = std::exchange(current_params_, params);
  current_params_.straightenFromEditList = previous.straightenFromEditList;
  current_params_.set_edit_list_crop(previous.edit_list_crop());
}

PipelineParams EditProcessor::GetPipelineParams() const {
  const ReaderMutexLock params_lock(&params_mutex_);
  return current_params_;
}

bool EditProcessor::IsEstimationPending() const {
  return mode_ != EstimationMode::kNone && state_ != ComputeState::kDone;
}

bool EditProcessor::CopyEstimates(void (*copy)(const PipelineParams& from, PipelineParams* to),
                                  PipelineParams* params) const {
  if (IsEstimationPending()) return FAIL_WITH("Parameter estimation is needed but not done yet.");
  const ReaderMutexLock computed_lock(&computed_mutex_);
  copy(estimated_params_, params);
  return true;
}

bool EditProcessor::GetAdjustmentsAutoParams(PipelineParams* params) const {
  return CopyEstimates(CopyAdjustments, params);
}

bool EditProcessor::GetCropAndRotateAutoParams(PipelineParams* params) const {
  return CopyEstimates(CopyCropAndRotation, params);
}

bool EditProcessor::GetEditList(EditList* list, bool skip_noop_filters) const {
  if (IsEstimationPending()) {
    return FAIL_WITH("Editlist cannot be produced if parameter estimation is not done.");
  }
  const ReaderMutexLock image_lock(&image_mutex_);
  const ReaderMutexLock computed_lock(&computed_mutex_);
  const ReaderMutexLock params_lock(&params_mutex_);
  const PixelBytes* image = auto_enhance_.input_image();
  if (image == nullptr) return FAIL_WITH("GetEditList : invalid input image");

  if (second_generation_) {
    LOG_IF(WARNING, !skip_noop_filters)
        << "GetEditList: not implemented for IncludeNoopFilters + V2 protos.";
    if (!ConvertPipelineParamsToConsumerEditingV2Protos(current_params_, image->width(),
                                                        image->height(), list)) {
      return FAIL_WITH("GetEditList: ConvertPipelineParamsToConsumerEditingV2Protos failed");
    }
  } else if (!ConvertPipelineParamsToEditList(estimated_params_, current_params_, image->width(),
                                              image->height(), skip_noop_filters, list)) {
    return FAIL_WITH("GetEditList: ConvertPipelineParamsToEditList failed");
  }
  *list->mutable_edit_list_data() = edit_list_data_;
  list->set_version(edit_list_version_);
  return true;
}

bool EditProcessor::GetAdvancedParams(float light, float color, AdvancedParams* out) const {
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  return color_light_->GetAdvancedParams(light, color, out);
}

bool EditProcessor::RunPipeline(Image* result) const {
  const SharedAssetsReader assets;
  const ReaderMutexLock image_lock(&image_mutex_);
  const ReaderMutexLock computed_lock(&computed_mutex_);
  const ReaderMutexLock params_lock(&params_mutex_);
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  return auto_enhance_.RunPipeline(current_params_, assets.looks(), *color_light_, result) ||
         FAIL_WITH("EditProcessor RunPipeline failed");
}

bool EditProcessor::RunPipelineAndFinalize(const AutoEnhanceProcessor::Reservation& reserve,
                                           Image* result) {
  const SharedAssetsReader assets;
  const WriterMutexLock image_lock(&image_mutex_);
  const WriterMutexLock computed_lock(&computed_mutex_);
  const ReaderMutexLock params_lock(&params_mutex_);
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  // A refused reservation is the caller's to tell.
  bool refused = false;
  const auto reserve_once = [&](int width, int height) {
    refused = !reserve(width, height);
    return !refused;
  };
  if (auto_enhance_.RunPipelineAndReset(current_params_, assets.looks(), *color_light_,
                                        reserve_once, result)) {
    return true;
  }
  return !refused && FAIL_WITH("EditProcessor RunPipelineAndFinalize failed");
}

bool EditProcessor::GetLookThumbnails(int size, std::vector<LookThumbnail>* out) const {
  const SharedAssetsReader assets;
  const ReaderMutexLock image_lock(&image_mutex_);
  const PixelBytes* image = auto_enhance_.input_image();
  if (image == nullptr) return FAIL_WITH("GetLookThumbnails : invalid input image");
  if (assets.looks() == nullptr) return FAIL_WITH("GetLookThumbnails : invalid looks definitions");
  return RenderLookThumbnails(image->buffer(), *assets.looks(), size, out);
}

bool EditProcessor::MakeColorLightLUTs(const PipelineParams& params, Image* out) const {
  PixelBytes table(PixelBytes::kChunky);
  if (!InitColorTable(&table)) {
    return FAIL_WITH("GetColorLightLUTs : InitFromDimensions ("
                     << pictor::pipelines::kColorTableSide << ", "
                     << pictor::pipelines::kColorTableRows << ", 3) failed.");
  }
  if (!color_light_->GenerateLut(params, table.buffer())) return false;
  auto rgba = std::make_unique<PixelBytes>(PixelBytes::kChunky);
  if (!PackedChunkyRGBAPixelBytesFromPixelBytes(table.buffer(), rgba.get())) {
    return FAIL_WITH("PackedChunkyRGBAPixelBytesFromPixelBytes failed");
  }
  *out = std::move(rgba);
  return true;
}

std::optional<bool> EditProcessor::TakePreparedTable(const PipelineParams& params,
                                                     Image* out) const {
  const std::lock_guard<std::mutex> lock(prepared_mutex_);
  if (!prepared_ || !ColorLightParamsIdentical(prepared_->params, params)) return std::nullopt;
  if (prepared_->rgba == nullptr) {
    // Logged when it failed, and told once: the next try may succeed.
    prepared_.reset();
    return false;
  }
  const buffer_t& table = prepared_->rgba->buffer();
  auto copy = std::make_unique<PixelBytes>(PixelBytes::kChunky);
  if (!copy->InitFromDimensions(table.extent[0], table.extent[1], table.extent[2], 1,
                                /*row_alignment=*/1) ||
      !pictor::CopyBufferContents(table, copy->mutable_buffer())) {
    return FAIL_WITH("GetColorLightLUTs : copying the prepared table failed.");
  }
  *out = std::move(copy);
  return true;
}

bool EditProcessor::GetColorLightLUTs(const PipelineParams& params, Image* out) const {
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  const std::optional<bool> prepared = TakePreparedTable(params, out);
  return prepared ? *prepared : MakeColorLightLUTs(params, out);
}

void EditProcessor::PrepareColorLightLUTs(const PipelineParams& params) const {
  const ReaderMutexLock color_light_lock(&color_light_mutex_);
  {
    const std::lock_guard<std::mutex> lock(prepared_mutex_);
    // Without statistics the table fails at once, on no worker: that is left to
    // GetColorLightLUTs(), so that the failure is logged where it was asked for, and not by a
    // caller that never asks.
    if (!color_light_->HasStatistics()) {
      prepared_.reset();
      return;
    }
    if (prepared_ && prepared_->rgba != nullptr &&
        ColorLightParamsIdentical(prepared_->params, params)) {
      return;
    }
  }
  Image table;
  MakeColorLightLUTs(params, &table);
  const std::lock_guard<std::mutex> lock(prepared_mutex_);
  prepared_ = PreparedTable{params, std::move(table)};
}

bool EditProcessor::HasPreparedColorLightLUTs(const PipelineParams& params) const {
  const std::lock_guard<std::mutex> lock(prepared_mutex_);
  return prepared_ && prepared_->rgba != nullptr &&
         ColorLightParamsIdentical(prepared_->params, params);
}

bool EditProcessor::GetPopImage(int max_size, Image* out) const {
  const ReaderMutexLock computed_lock(&computed_mutex_);
  const PixelBytes* pop = auto_enhance_.pop_image();
  if (pop == nullptr) return FAIL_WITH("GetPopImage: invalid pop image");

  auto rgba = std::make_unique<PixelBytes>(PixelBytes::kChunky);
  const int longer_side = std::max(pop->width(), pop->height());
  if (longer_side > max_size) {
    const float scale = static_cast<float>(max_size) / longer_side;
    const auto scaled = [&](int side) { return static_cast<int>(0.5f + side * scale); };
    if (!rgba->InitFromDimensions(scaled(pop->width()), scaled(pop->height()), 4, 1,
                                  /*row_alignment=*/1)) {
      return FAIL_WITH("GetPopImage: InitFromDimensions failed");
    }
    if (!pictor::ResizeBilinear(pop->buffer(), rgba->buffer())) {
      return FAIL_WITH("GetPopImage: ResizeBilinear failed");
    }
  } else if (!PackedChunkyRGBAPixelBytesFromPixelBytes(pop->buffer(), rgba.get())) {
    return FAIL_WITH("GetPopImage: PackedChunkyRGBAPixelBytesFromPixelBytes failed");
  }
  *out = std::move(rgba);
  return true;
}

}  // namespace kelvra_editing_mobile
