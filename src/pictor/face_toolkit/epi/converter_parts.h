// Pieces that the converters share: the comment lines of their text form and the holding of an
// input image.
#pragma once

#include <string>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/epi/common_dcr.h"

namespace pictor {

// A text line that only a reader of the file looks at; the stream reader skips it as a comment.
template <class T>
void epi_commentLine(ebs_Schema<T>& s, const char* text) {
  s.custom([text](const T&, esm_OutStream& out) { out.label(text); }, [](T&, esm_InStream&) {})
      .textOnly();
}

// The comment "#### END OF <class> ####" that closes a converter's text.
template <class T>
void epi_closingLine(ebs_Schema<T>& s) {
  s.custom(
       [](const T&, esm_OutStream& out) {
         static const std::string line =
             std::string("#### END OF ") + T::staticClassId().name() + " ####\n";
         out.label(line.c_str());
       },
       [](T&, esm_InStream&) {})
      .textOnly();
}

// The image under the id, held so that an output which replaces it under the same id cannot end
// it; throws the carrier's error when there is no image.
inline ert_TmplPtr<eim_Image> epi_heldImage(epi_CommonDCR& carrier, uint32_t id) {
  return ert_TmplPtr<eim_Image>(&carrier.image(id));
}

}  // namespace pictor
