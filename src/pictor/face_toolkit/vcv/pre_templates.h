// What the converter modules share in handling pre-templates: compact encodings of a face's
// picture and graph, from which a template can be made later.
//
// In mode "off" a converter makes the template of the carrier's face, in "out" it stores a
// pre-template instead, in "in" it makes the template from a stored pre-template, and in
// "restore" it puts the pre-template's face back on the carrier.
#pragma once

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/evc/pre_cue.h"

namespace pictor {

enum vcv_PreTemplateMode : int32_t {
  vcv_kPreTemplatesOff = 0,
  vcv_kPreTemplatesOut = 1,
  vcv_kPreTemplatesIn = 2,
  vcv_kPreTemplatesRestore = 3,
};

// The mode that at most the first 7 characters of the text name, in any case; -1 for none and for
// null. `lowered` receives those characters in lower case.
int32_t vcv_preTemplateMode(const char* text, std::string& lowered);

// The face that a template or pre-template is made of.
struct vcv_Face {
  ebs_ObjectPtr image;   // an eim_ByteImage
  ebs_ObjectPtr chroma;  // an eim_UVByteImage, or none
  ebs_ObjectPtr graph;   // an egp_SpatialGraph

  // The carrier's face image, chroma image if any, and landmark graph.
  static vcv_Face of(epi_CommonDCR& carrier);

  const egp_SpatialGraph& spatialGraph() const;
  // The luma and chroma pictures joined, or the image alone without chroma.
  ebs_ObjectPtr picture() const;
};

// Whether the mode takes the face from the carrier's pre-template rather than from its image and
// graph. Throws, with the signature, for "in" and "restore" without a pre-template, and for the
// other modes when the carrier holds neither image and graph nor a pre-template alone.
bool vcv_faceFromPreCue(const epi_CommonDCR& carrier, int32_t mode, const char* signature);

// A carrier with the picture, chroma picture if any, and graph of the carrier's pre-template, and
// the carrier's status.
epi_CommonDCR vcv_unpackPreCue(const epi_CommonDCR& carrier);

// Puts the face back on the carrier and removes its template and pre-template.
void vcv_restoreFace(epi_CommonDCR& carrier, const vcv_Face& face);

// Replaces the carrier's template by the pre-template that the creator makes of the face.
void vcv_storePreCue(epi_CommonDCR& carrier, const vcv_Face& face, const evc_PreCueCreator& creator,
                     int32_t id);

}  // namespace pictor
