// The face modules of the assets, made from a trained frontal-face cascade (trained_cascade.h) in
// the toolkit's text stream form.
//
// The trained cascade that the build reads is the 20 x 20 stump cascade of the training tool's
// frontal faces ("alt"), chosen among the frontal-face cascades of the package for three reasons:
// its weak classifiers are stumps, which the toolkit's rectangle feature holds exactly (the "alt2"
// and "alt_tree" cascades split twice and have no such form, nor have the local-binary-pattern
// ones); with the training tool's own detector and settings it reports faces on 11 of the photos
// of the two photo packages of packages.txt, 4 of them of people, where the 24 x 24 "default"
// cascade reports faces on 30 (7 on the coins alone); and it has a third of the default's stumps
// (1047 against 2913), so it scans about three times as fast.
//
// The mapping:
// - Each stump becomes a weak classifier of its rectangles and a table of two values at its
//   threshold. The trained cascade compares the weighted rectangle sum with its threshold times the
//   window's inner area ((w - 2) x (h - 2)) and the standard deviation of that inner area; the
//   toolkit multiplies the sum by the inverse deviation that the detector gives and looks the
//   result up in bins of width 1. So the weights are divided by the inner area and the bin offset
//   lies half a bin below the threshold, so that bin 1 starts where the trained stump switches.
//   The detector's deviation is the whole window's, not the inner area's.
// - The trained cascade starts every stage's sum afresh; the toolkit's stages judge the running
//   sum of all stumps so far. Each stage's threshold is folded into the table of its last stump
//   (subtracted from both values), each stage ends with a rejection threshold of 0, and each
//   stage's tables are 70 times the previous stage's, so that what earlier stages carry into the
//   sum is small beside what a later stage decides on.
// The face tests measure the agreement on the same windows: of 14.4 million windows of the
// packages' photos at scale 1, the trained cascade accepts 135. Normalised by the inner area the
// converted cascade accepts those and 10 more, which pass a stage on what earlier stages carried;
// by the whole window's deviation, as the modules scan, it accepts 116 of them and 45 others. A
// contrast limit of 15 and a hit limit of 9 keep the others from making false faces on photos
// without people.
// - The face layer asks for 20 pixels between the eyes, 9.33 in the window, so every scan starts
//   at a scale of 2.1435 = 1.1^8 and steps through the trained tool's own scales; above 2 the
//   trained tool visits every window position too. The toolkit's scanner halves the picture in
//   place while the scale lies above the next power of two and resamples the halved copy from its
//   corner, where the trained tool resizes the whole picture for each scale: the windows have the
//   same sizes and places within a pixel, the pixels are smoother. On them a face's windows sum
//   about 0.2 lower in each of the cascade's late stages, while other windows only scatter.
// - The detector merges windows that overlap by a quarter of the smaller one, at each scale and
//   over all scales, and a face needs 9 of them (the hit limit), which keeps the false faces of
//   photos without people near the trained tool's count on those pixels. Small windows inside a
//   large one count as its hits here; the trained tool groups only windows of like place and size.
// - Beside the trained tool with 5 neighbours, on the face tests' photos and on the imaging
//   package's face crops (100 with a face and 100 without, on sheets at 75 and at 50 pixels a
//   crop), each turned all four ways, the editor's scan loses 1 or 2 of the 98 large crops that it
//   finds and 2 to 5 of its 97 small ones, and shows at most one false face more per set and turn
//   but one (3 against none); docs/face-cascade-parity.md has the counts. Like it, the editor
//   misses the frontal portrait at the photo's own size, where the trained tool accepts only 4
//   windows on the face, and finds it at 800 pixels.
#pragma once

#include <string>

#include "samples/pictor/faces/trained_cascade.h"

namespace samples {

// The path of the trained cascade that the build installs (packages.txt).
const char* FrontalFaceCascadePath();

// The cascade as a `vpf_RectFeature` whose stages, their trained thresholds folded into their
// tables, reject a window where the running sum falls below 0.
std::string CascadeRectFeatureText(const TrainedCascade& cascade);

// The distance between the eyes of the reference graph, in window pixels.
float CascadeEyeDistance(const TrainedCascade& cascade);

// The reference graph of the eyes in window coordinates, ids 0 and 1 (the left eye of the picture
// first), ending in a line feed.
std::string CascadeEyeGraphText(const TrainedCascade& cascade);

// The integral-image detector around the feature, with its scan settings: roll in quarter turns
// (the feature rotated by 90 degrees is exact), no grey frame around the picture (the trained
// cascade never saw one), the trained tool's contrast limit and scale factor, and a hit limit
// measured on real photos.
std::string CascadeFaceDetectorText(const TrainedCascade& cascade);

// The face finder module around the detector, as the assets hold it: the editor's and the
// collage's, which are the same module.
std::string CascadeFaceFinderText(const TrainedCascade& cascade);

}  // namespace samples
