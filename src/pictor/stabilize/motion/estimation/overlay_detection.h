// Finds overlays, such as logos and captions: textured areas that stand still while the camera
// moves. Their features would pull every model towards no motion.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"

namespace video::stabilization {

// Sets the weights of overlay features to 0 and, unless `input_weights`, all others to 1. The first
// motion of each chunk of frames lists the overlay cells, and the others point back to it.
void DetectOverlays(const EstimationContext& context, bool input_weights, ClipData* clip);

// Judges one chunk, given each frame's translation in pixels. Returns the share of overlay cells.
float OverlayAnalysis(const EstimationContext& context,
                      const std::vector<TranslationModel>& translations,
                      const std::vector<FlowFrame*>& frames, std::vector<int>* overlay_indices);

}  // namespace video::stabilization
