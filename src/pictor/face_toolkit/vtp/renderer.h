// Draws a mesh as a flat-shaded surface, or a model with its texture, into a grey or colour byte
// image: a scan-line rasteriser with a depth buffer, one directional light with an ambient floor,
// and a flat colour for faces turned away. Two row-wise passes follow the textured modes: reversed
// texture areas are filled along their rows, and the background can fade out at the face border.
//
// Mesh coordinates are image pixels; smaller z is nearer. A face's normal is the normalised
// (p1 - p0) x (p2 - p1) of its screen corners, and it faces the viewer when its z is positive.
#pragma once

#include "pictor/face_toolkit/ebs/values/colour.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vtp/model.h"

namespace pictor {

class eim_Image;

class vtp_Renderer : public ebs_Object {
  EBS_CLASS(vtp_Renderer, ebs_Object);

 public:
  enum TextureMethod : int32_t {
    kPlainTexture = 0,     // and any value without a meaning of its own
    kFrontalTexture = 1,   // the mirror triangle's texture where that one was more frontal
    kSymMorphTexture = 2,  // own and mirror texture blended by how frontal each was
  };

  vtp_Renderer() = default;

  // The target must be an eim_Image; else as renderToImage.
  void render(const ebs_Object& object, ebs_Object& image, int32_t width, int32_t height) const;

  // A model with its texture when textures are shown, otherwise any mesh as a surface. Throws for
  // another object, and for an image that is neither grey nor colour bytes.
  void renderToImage(const ebs_Object& object, eim_Image& image, int32_t width,
                     int32_t height) const;

  void renderSurface(const vtp_Mesh& mesh, eim_Image& image, int32_t width, int32_t height) const;
  void renderTexture(const vtp_Model& model, eim_Image& image, int32_t width, int32_t height) const;
  void renderSymMorphTexture(const vtp_Model& model, eim_Image& image, int32_t width,
                             int32_t height) const;

  // The colour of a face of that normal.
  ebs_RGBByte faceColour(const ets_Float3DVec& normal) const;

  ebs_RGBByte backgroundColorE{128, 128, 128};
  ebs_RGBByte fallbackColorE{96, 96, 96};  // of faces turned away
  ebs_RGBByte lightColorE{255, 255, 255};  // of a fully lit face
  ets_Float3DVec lightVecE{1, 1, 3};       // normalised before use
  float ambientIntensityE = 0.2f;          // the least light factor
  bool showTextureE = true;
  bool renderInsideE = false;        // light faces turned away instead of the fallback colour
  bool renderReversedE = false;      // texture also where the texture triangle is reversed
  bool interpolateReversedE = true;  // fill reversed areas along the rows
  int32_t textureRenderMethodE = kPlainTexture;
  bool backgroundSmoothingE = false;  // fade the background at the left and right face border
  float blendRatioE = 1;              // weight of the mirror texture in the morph
  bool mirrorTextureE = false;        // use or swap in the mirror triangle's texture
};

// The grey of a colour as the renderer writes it.
inline uint8_t vtp_renderGrey(const ebs_RGBByte& colour) {
  return static_cast<uint8_t>(
      (5016576u * colour.r + 9848064u * colour.g + 1912576u * colour.b + 8388608u) >> 24);
}

}  // namespace pictor
