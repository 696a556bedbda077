#include "pictor/preview/gpu_renderer.h"

#include <EGL/egl.h>

#include <algorithm>

#include "pictor/editor/failure.h"
#include "pictor/editor/render/render_chain.h"
#include "pictor/image/buffer_util.h"
#include "pictor/preview/shaders.h"

namespace kelvra_editing_mobile {
namespace {

using pictor::PixelBytes;

constexpr uint32_t kOpaque = 0xFF000000;

std::array<float, 4> RgbaOf(uint32_t argb) {
  const auto component = [&](int shift) { return (argb >> shift & 0xFF) / 255.0f; };
  return {component(16), component(8), component(0), component(24)};
}

bool IsPackedRgba(const buffer_t& image) {
  return image.extent[2] == 4 && image.stride[0] == 4 && image.stride[1] == 4 * image.extent[0];
}

// GL keeps a flag of each kind of error until it is read.
void ClearGlErrors() {
  constexpr int kErrorKinds = 8;
  for (int i = 0; i < kErrorKinds && glGetError() != GL_NO_ERROR; ++i) {
  }
}

}  // namespace

GPURenderer& GPURenderer::Instance() {
  static GPURenderer renderer;
  return renderer;
}

int GPURenderer::MaxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

void GPURenderer::SetSurfaceStyle(const SurfaceStyle& style) {
  style_ = style;
  margin_override_ = style.margin_override;
}

void GPURenderer::SetLookTable(RgbaPixels strip, int looks_count) {
  look_table_ = std::move(strip);
  looks_count_ = looks_count;
}

bool GPURenderer::GlObjects::AreHere() const { return photo.IsHere("u_MaxFacePopBlendStrength"); }

void GPURenderer::GlObjects::Delete() {
  photo.Delete();
  crop_frame.Delete();
  easter_egg.Delete();
  for (Texture& texture : textures) texture.Delete();
}

bool GPURenderer::HandleIsCurrent() const {
  return gl_.photo.exists() && eglGetCurrentContext() == context_;
}

// EGL may give a closed context's handle to the next one made, on any thread, and that one holds
// none of the objects: their names there are nothing, or the application's own.
bool GPURenderer::HasOwnContext() const { return HandleIsCurrent() && gl_.AreHere(); }

void GPURenderer::FreeLeftovers() const {
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLContext context = eglGetCurrentContext();
  const auto done_with = [&](Leftovers& left) {
    if (left.display == display && left.context == context) {
      if (left.objects.AreHere()) left.objects.Delete();
      return true;
    }
    EGLint unused;
    return eglQueryContext(const_cast<void*>(left.display), const_cast<void*>(left.context),
                           EGL_CONFIG_ID, &unused) != EGL_TRUE;
  };
  leftovers_.erase(std::remove_if(leftovers_.begin(), leftovers_.end(), done_with),
                   leftovers_.end());
}

bool GPURenderer::CheckContext() const {
  if (HasOwnContext()) return true;
  FreeLeftovers();
  if (!gl_.photo.exists()) return FAIL_WITH("GPURenderer: Surface was not initialized yet.");
  // EGL knows the contexts of a display that have not been destroyed, whichever thread holds them.
  EGLint unused;
  if (HandleIsCurrent() || eglQueryContext(const_cast<void*>(display_), const_cast<void*>(context_),
                                           EGL_CONFIG_ID, &unused) != EGL_TRUE) {
    return FAIL_WITH("GPURenderer: the GL context of the surface is gone.");
  }
  if (std::this_thread::get_id() != gl_thread_) {
    return FAIL_WITH(
        "GPURenderer: called on a thread that is not the GL thread; the preview draws "
        "only on the thread that created its surface.");
  }
  return FAIL_WITH("GPURenderer: the GL context of the surface is not current on the GL thread.");
}

bool GPURenderer::SurfaceCreated() {
  const EGLContext context = eglGetCurrentContext();
  if (context == EGL_NO_CONTEXT) return FAIL_WITH("GPURenderer: no GL context is current.");
  FreeLeftovers();
  if (HandleIsCurrent()) {
    if (gl_.AreHere()) gl_.Delete();  // Otherwise the handle is a new context's.
  } else if (gl_.photo.exists()) {
    // Another thread's context, or a closed one, which FreeLeftovers() forgets next time.
    leftovers_.push_back({display_, context_, std::move(gl_)});
  }
  gl_ = {};
  context_ = nullptr;
  painted_ = false;
  color_light_params_.reset();

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const GLenum feature :
       {GL_CULL_FACE, GL_DITHER, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_SCISSOR_TEST}) {
    glDisable(feature);
  }
  glDepthMask(GL_FALSE);

  GlObjects objects;
  if (!objects.photo.Build(kPhotoProgram, style_.compatibility_mode)) {
    return FAIL_WITH("GPURenderer: Failed to build photo program");
  }
  if (!objects.crop_frame.Build(kCropFrameProgram, style_.compatibility_mode)) {
    objects.Delete();
    return FAIL_WITH("GPURenderer: Failed to build crop frame program");
  }
  objects.easter_egg.Build(kEasterEggProgram, style_.compatibility_mode);  // We can do without it.
  gl_ = std::move(objects);
  context_ = context;
  display_ = eglGetCurrentDisplay();
  gl_thread_ = std::this_thread::get_id();
  return true;
}

bool GPURenderer::SurfaceChanged(const EditProcessor& processor, int width, int height) {
  if (!CheckContext()) return false;
  // An empty surface would make its aspect ratio width / 0, and every screen rectangle, zoom
  // centre and vertex scale after it infinite or no number, handed to the caller as answers.
  if (width <= 0 || height <= 0) {
    return FAIL_WITH("GPURenderer: a surface of " << width << " x " << height << " is empty");
  }
  // GL would draw a larger one in part, and a screen shot of it would cost memory for nothing.
  GLint largest[2] = {};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  if (width > largest[0] || height > largest[1]) {
    return FAIL_WITH("GPURenderer: a surface of " << width << " x " << height
                                                  << " is larger than GL can draw, " << largest[0]
                                                  << " x " << largest[1]);
  }
  color_light_params_.reset();
  painted_ = false;
  surface_ = {width, height};
  glViewport(0, 0, width, height);
  return UpdateShaderTransforms(processor) ||
         FAIL_WITH("GPURenderer: Failed to update transforms in SurfaceChanged");
}

// GL refuses, among others, a side larger than MaxTextureSize().
bool GPURenderer::UploadTexture(TextureUnit unit, const void* pixels, int width, int height) {
  if (!CheckContext()) return false;
  ClearGlErrors();
  gl_.textures[unit].Upload(unit, pixels, width, height);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    gl_.textures[unit].Delete();
    return FAIL_WITH("GPURenderer: GL error " << error << " on a texture of " << width << " x "
                                              << height);
  }
  return true;
}

bool GPURenderer::UploadTexture(TextureUnit unit, const buffer_t& image) {
  if (IsPackedRgba(image)) return UploadTexture(unit, image.host, image.extent[0], image.extent[1]);
  // This version of GL cannot skip the padding of rows.
  PixelBytes packed(PixelBytes::kChunky);
  return PackedChunkyRGBAPixelBytesFromPixelBytes(image, &packed) &&
         UploadTexture(unit, packed.buffer().host, packed.width(), packed.height());
}

bool GPURenderer::SetLookupTableTexture() {
  if (look_table_.bytes.empty()) {
    return FAIL_WITH("GPURenderer: Cannot set lookup table texture when null");
  }
  if (!UploadTexture(kLookUnit, look_table_.bytes.data(), look_table_.width, look_table_.height)) {
    return FAIL_WITH("GPURenderer: Failed to set lookup table texture");
  }
  if (!sprite_.bytes.empty()) {
    UploadTexture(kSpriteUnit, sprite_.bytes.data(), sprite_.width, sprite_.height);
  }
  return true;
}

EditProcessor::Image GPURenderer::FetchPopImage(const EditProcessor& processor) {
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) return nullptr;
  EditProcessor::Image pop;
  processor.GetPopImage(MaxTextureSize(), &pop);
  return pop;
}

void GPURenderer::PrepareColorTable(const EditProcessor& processor,
                                    const PipelineParams* next) const {
  if (!processor_initialized_ || eglGetCurrentContext() == EGL_NO_CONTEXT) return;
  if (next != nullptr) {
    processor.PrepareColorLightLUTs(*next);
    return;
  }
  std::unique_lock<std::mutex> lock(params_mutex_);
  const PipelineParams current = params_;
  lock.unlock();
  processor.PrepareColorLightLUTs(current);
}

bool GPURenderer::LoadPopImageTexture(EditProcessor::Image pop) {
  // The surface first: without a current context no pop image is fetched, and "No pop image to
  // load" would report a missing surface as success.
  if (!CheckContext()) return false;
  if (pop == nullptr) {
    LOG(WARNING) << "No pop image to load";
    return true;
  }
  if (!IsPackedRgba(pop->buffer())) return FAIL_WITH("GPURenderer: Wrongly formatted pop image");
  return UploadTexture(kPopUnit, pop->buffer()) ||
         FAIL_WITH("GPURenderer: Failed to set pop image texture");
}

bool GPURenderer::SetTexture(const EditProcessor& processor, const buffer_t& image,
                             EditProcessor::Image pop) {
  if (!CheckContext()) return false;
  if (processor_initialized_ && !SetLookupTableTexture()) {
    return FAIL_WITH("GPURenderer: Failed to load lookup texture in SetTexture.");
  }
  // The colour table and the pop image are of their photo: another's would show through this one
  // until its own pop image is loaded.
  color_light_params_.reset();
  gl_.textures[kColorLightUnit].Delete();
  gl_.textures[kPopUnit].Delete();

  texture_ = {image.extent[0], image.extent[1]};
  photo_of_ = nullptr;  // Until its photo is uploaded.
  if (!UpdateShaderTransforms(processor)) {
    return FAIL_WITH("GPURenderer: Failed to update transforms in SetTexture");
  }
  if (processor.state() == EditProcessor::ComputeState::kDone &&
      !LoadPopImageTexture(std::move(pop))) {
    return FAIL_WITH("GPURenderer: Failed to get pop texture in SetTexture");
  }
  if (UploadTexture(kInputUnit, image)) {
    photo_of_ = &processor;
    return true;
  }
  texture_ = {0, 0};  // The crop tool has no photo to answer for.
  return FAIL_WITH("GPURenderer: Failed to set input image texture.");
}

// The textures cannot be deleted off the GL thread: DrawFrame() frees them. The photo's size stays,
// so that the geometry keeps its answers until the next photo.
void GPURenderer::ForgetProcessor(const EditProcessor& processor) {
  if (photo_of_ != &processor) return;
  photo_of_ = nullptr;
  color_light_params_.reset();
}

bool GPURenderer::SetPipelineParams(const EditProcessor& processor, const PipelineParams& params) {
  {
    const std::lock_guard<std::mutex> lock(params_mutex_);
    params_ = params;
  }
  // Before the first surface the parameters only wait for it, as they do after a lost context,
  // but then the preview no longer shows them.
  if (gl_.photo.exists() && !CheckContext()) return false;
  return UpdateShaderTransforms(processor) ||
         FAIL_WITH("GPURenderer: failed to update update transforms after "
                   << "setting pipeline params");
}

// The vertices wait for SurfaceChanged() while the context is gone.
bool GPURenderer::UpdateShaderTransforms(const EditProcessor& processor) {
  const bool own_context = HasOwnContext();
  if (params_.easterEggShow && own_context) {
    gl_.easter_egg.SetVertices(ComputeEasterEggQuad(*this, params_, style_.easter_egg_size));
  }
  if (!params_.outsideCropTool) {
    const std::optional<ScreenRect> image = GetImageScreenRect(params_);
    if (!image)
      return FAIL_WITH("GPURenderer: GetImageScreenRect failed in UpdateShaderTransforms");
    fixed_aspect_ = !IsNearlyEqual(forced_aspect_ratio_, 0);
    crop_frame_ = ComputeCropFrameTransforms(*this, params_, *image, style_.pixel_scale);
    if (own_context) gl_.crop_frame.SetVertices(crop_frame_.quad);
  }
  photo_ = ComputePhotoTransforms(*this, params_);
  if (!own_context) return true;
  gl_.photo.SetVertices(photo_.quad);
  return UpdateColorLightTexture(processor);
}

bool GPURenderer::UpdateColorLightTexture(const EditProcessor& processor) {
  if (!processor_initialized_) return true;
  if (color_light_params_ && ColorLightParamsEqual(*color_light_params_, params_)) return true;
  EditProcessor::Image table;
  if (!processor.GetColorLightLUTs(params_, &table)) return false;
  if (!UploadTexture(kColorLightUnit, table->buffer())) {
    return FAIL_WITH("GPURenderer: failed to set color light LUT texture.");
  }
  color_light_params_ = params_;
  return true;
}

bool GPURenderer::IsReadyToDraw() const {
  return photo_of_ != nullptr && gl_.textures[kInputUnit].exists() &&
         gl_.textures[kColorLightUnit].exists() && texture_.width > 0 && texture_.height > 0 &&
         (params_.popStrength == 0 || gl_.textures[kPopUnit].exists());
}

bool GPURenderer::DrawFrame() {
  if (!CheckContext()) return false;
  if (photo_of_ == nullptr) {
    for (const TextureUnit unit : {kInputUnit, kPopUnit, kColorLightUnit}) {
      gl_.textures[unit].Delete();
    }
  }
  const bool ready = IsReadyToDraw();
  const auto [red, green, blue, alpha] = RgbaOf(style_.background_color);
  glClearColor(red, green, blue, ready ? 1 : alpha);
  glClear(GL_COLOR_BUFFER_BIT);
  painted_ = true;
  if (!ready) return FAIL_WITH("GPURenderer: DrawFrame failed - not initialized");

  DrawPhoto();
  if (!params_.outsideCropTool) DrawCropFrame();
  if (params_.easterEggShow && gl_.easter_egg.exists() && gl_.textures[kSpriteUnit].exists()) {
    DrawEasterEgg();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

void GPURenderer::DrawPhoto() {
  QuadProgram& program = gl_.photo;
  program.Use();
  const auto sample = [&](const char* uniform, TextureUnit unit) {
    gl_.textures[unit].Bind(unit);
    program.Set(uniform, static_cast<int>(unit));
  };
  sample("u_ColorLightTextureUnit", kColorLightUnit);
  sample("u_PopTextureUnit", kPopUnit);
  sample("u_TextureLookupTable", kLookUnit);
  sample("u_TextureUnit", kInputUnit);

  program.Set("u_MaxFacePopBlendStrength", kMaxFacePopStrength);
  program.Set("u_PopStrength", params_.popStrength);
  program.Set("u_LooksCount", static_cast<float>(looks_count_));
  program.Set("u_LookIndex", static_cast<float>(params_.look));
  program.Set("u_LookIntensity", params_.lookIntensity);

  program.Set("u_VignetteSliderStrengthZero", IsNearlyEqual(params_.vignetteStrength, 0));
  program.Set("u_VignetteBlend", photo_.vignette_blend);
  program.Set("u_VignetteScale", photo_.vignette_scale);
  program.Set("u_VignetteCenterX", photo_.vignette_center.x);
  program.Set("u_VignetteCenterY", photo_.vignette_center.y);

  const Point imbalance = MarginImbalance(params_);
  program.Set("u_SurfaceOffset", {imbalance.x / surface_.width, -imbalance.y / surface_.height});
  program.Set("u_SurfaceAspectRatio", surface_.aspect());
  program.Set("u_TextureAspectRatio", ImageAspectRatio());
  program.Set("u_VertexAspectRatioX", photo_.vertex_aspect_ratio.x);
  program.Set("u_VertexAspectRatioY", photo_.vertex_aspect_ratio.y);
  program.Set("u_VertexScale", photo_.vertex_scale);
  program.Set("u_CropZoomScale", photo_.crop_zoom_scale);
  program.Set("u_ZoomScale", params_.zoomScale);
  program.Set("u_ZoomCenter", {params_.zoomCenterX, params_.zoomCenterY});
  program.SetMatrix("u_VertexTransform", photo_.vertex_transform);
  program.SetMatrix("u_TextureTransform", photo_.texture_transform);
  program.SetMatrix("u_TexturePrerotation", photo_.texture_prerotation);
  program.Draw();
}

void GPURenderer::DrawCropFrame() {
  QuadProgram& program = gl_.crop_frame;
  program.Use();
  program.SetMatrix("u_ScreenRotation", crop_frame_.screen_rotation);
  program.Set("u_ScreenCenter", crop_frame_.screen_center);
  program.Set("u_LeftTopCorner", crop_frame_.left_top);
  program.Set("u_RightBottomCorner", crop_frame_.right_bottom);
  program.Set("u_BorderWidth", style_.crop_border_width * style_.pixel_scale);
  program.Set("u_CornerSize", style_.crop_corner_size * style_.pixel_scale);
  program.Set("u_CornerWidth", style_.crop_corner_width * style_.pixel_scale);
  program.Set("u_RuleOfThirdsWidth", style_.rule_of_thirds_width * style_.pixel_scale);
  program.Set("u_RuleOfThirdsOpacity", params_.ruleOfThirdsOpacity);
  program.Set("u_RuleOfThirdsCount", params_.ruleOfThirdsCount);
  program.Set("u_FixedAspectRatio", fixed_aspect_);
  program.SetColor("u_FixedAspectRatioColor", RgbaOf(style_.fixed_aspect_color | kOpaque));
  program.Draw();
}

void GPURenderer::DrawEasterEgg() {
  QuadProgram& program = gl_.easter_egg;
  program.Use();
  gl_.textures[kSpriteUnit].Bind(0);
  program.Set("u_EasterEggTextureUnit", 0);
  program.Set("u_EasterEggFrameIndex", static_cast<float>(params_.easterEggFrame));
  program.Draw();
}

bool GPURenderer::GetScreenShot(std::unique_ptr<PixelBytes>* out) const {
  if (!CheckContext()) return false;
  // Until a frame is drawn at the surface's present size its pixels are whatever GL left there,
  // and a shot of them would pass a picture that nobody drew for the preview.
  if (!painted_) return FAIL_WITH("GPURenderer: nothing has been drawn on the surface yet.");
  auto shot = std::make_unique<PixelBytes>(PixelBytes::kChunky);
  if (!shot->InitFromDimensions(surface_.width, surface_.height, 4, 1, /*row_alignment=*/1)) {
    return FAIL_WITH("GPURenderer: InitFromDimensions failed");
  }
  const buffer_t& image = shot->buffer();
  ClearGlErrors();
  glReadPixels(0, 0, surface_.width, surface_.height, GL_RGBA, GL_UNSIGNED_BYTE, image.host);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    return FAIL_WITH("GPURenderer: glReadPixels failed with error " << error);
  }

  // GL gives the bottom row first.
  for (int y = 0; y < surface_.height / 2; ++y) {
    uint8_t* row = pictor::ElementAt(image, 0, y);
    std::swap_ranges(row, row + image.stride[1],
                     pictor::ElementAt(image, 0, surface_.height - 1 - y));
  }
  *out = std::move(shot);
  return true;
}

}  // namespace kelvra_editing_mobile
