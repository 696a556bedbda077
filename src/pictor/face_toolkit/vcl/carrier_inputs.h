// What the classifier modules take from a face's carrier: the image and landmark graph to
// classify, and the attributes that earlier modules left there (pose, eye distance, light, age and
// every tagged score), from which a scorer builds its input vector.
//
// An attribute set is an ebs_ObjectSSet of ebs_FloatObj values keyed by attribute name.
#pragma once

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

class epi_CommonDCR;

// The main image and graph of a landmarker, shared, or else those of a pre-template, copied. With
// `colourPreferred` and chroma at hand the image is a luma/chroma one. Throws, changing nothing,
// when the carrier holds neither.
void vcl_getImageGraph(const epi_CommonDCR& carrier, ebs_ObjectPtr& image, ebs_ObjectPtr& graph,
                       bool colourPreferred);

// Fills the set with "tilt", "pan", "roll" and "eye-dist" of the main graph, "light-x" to
// "light-a" of the light vector, "age", and every entry of the carrier's attributes, which win.
// Throws for a light vector of three elements or fewer.
void vcl_getAllAttributes(const epi_CommonDCR& carrier, ebs_ObjectSSet& attributes,
                          vde_EulerConvention convention);

// One element per selection, each an ebs_ObjectSSet with "type" (the attribute's name), optionally
// "map" (an ets_ScalarOperator, or a formula of vop_ScriptSclOp as an ebs_StringObj) applied to a
// present attribute, and optionally "default" for an absent one. Throws for an absent attribute
// without default and for a selection or map of another kind.
ets_FloatVec vcl_attrVec(const ebs_ObjectSSet& attributes, const ebs_ObjectCollection& selections);

}  // namespace pictor
