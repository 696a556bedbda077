// A multi-face tracker for the drawn faces of face_samples.h, as a module file holds it.
#pragma once

#include <string>

namespace samples {

// The text form of a tracker around the sample colour detector, for faces drawn at scale 2 (eyes
// 20 pixels apart). Its tracks follow Gabor jets over a 64 x 64 work image of the face, revise
// their graphs with the detector every 0.2 s in a box of twice the face, and end when the jets no
// longer match; fresh detections come every 0.5 s.
std::string SampleMultiTrackerText();

}  // namespace samples
