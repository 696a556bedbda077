// The sample sets that networks train on: any of the toolkit's arrays whose elements are float
// arrays.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class ebs_FloatArr;

// The number of elements of an ebs_FloatArrArr, ebs_ObjectList, ebs_ObjectArr or ets_FloatVecArr.
// Any other class throws.
int32_t enn_sampleCount(const ebs_Object& samples);

// Element `index` of such an array. Another class, an index outside the array and an empty entry
// throw.
const ebs_Object& enn_getElement(const ebs_Object& samples, int32_t index);

// A network's input as a float array. Any other object throws "<signature>inObjA '<class>' mut be
// ebs_FloatArr".
const ebs_FloatArr& enn_floatInput(const ebs_Object& input, const char* signature);

}  // namespace pictor
