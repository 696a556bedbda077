// Between edit lists and the editor's two parameter records: what it estimated, and what is
// current. `width` and `height` are the size of the image in pixels.
#pragma once

#include "pictor/editor/pipeline_params.h"
#include "pictor/schemas/edit_list.pb.h"

namespace kelvra_editing_mobile {

using kelvra_editing_filters::EditList;

// Overwrites what the list's entries store, and the crop; ignores other entries. False for an
// unknown rotation.
bool ConvertEditListToPipelineParams(const EditList& list, float width, float height,
                                     PipelineParams* estimated, PipelineParams* current);

// Replaces the list's entries by those of the first generation: straighten, pop, colour, light,
// vignette and look. With `skip_noop_filters`, an unedited photo gets none. The straighten entry
// is of the whole pixels of the size. Always true.
bool ConvertPipelineParamsToEditList(const PipelineParams& estimated, const PipelineParams& current,
                                     float width, float height, bool skip_noop_filters,
                                     EditList* list);

// Replaces the list's entries by those of the second generation: straighten, and one for all
// sliders but `brightness` and `midtones`. Each is left out when it would change nothing. Always
// true.
bool ConvertPipelineParamsToConsumerEditingV2Protos(const PipelineParams& current, float width,
                                                    float height, EditList* list);

}  // namespace kelvra_editing_mobile
