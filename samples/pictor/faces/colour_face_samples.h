// A hand-built colour face detector that finds the drawn faces of face_samples.h. Its atoms are
// the rectangles of the sample grey detector: each eye darker than the bridge of the nose, the
// mouth darker than the cheeks above it and the chin below it, measured on the luma channel.
#pragma once

namespace samples {

// The detector's text form: a 24 x 24 window, reference nodes at the eyes, faces of eye distance
// 10 to 40 pixels, the two eye atoms as pre channels and all four as the main cascade.
const char* SampleColourDetectorText();

}  // namespace samples
