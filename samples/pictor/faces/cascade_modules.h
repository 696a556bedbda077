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
//   window's inner area ((w - 2) x (h - 2)) and standard deviation; the toolkit multiplies the sum
//   by the inverse deviation of the whole window and looks the result up in bins of width 1. So the
//   weights are divided by the inner area, and the bin offset lies half a bin below the threshold,
//   so that bin 1 starts where the trained stump switches. Exact but for the deviation, which the
//   toolkit takes over the whole window and the trained cascade over its inner area; the window's
//   rectangles reach its edges, so no smaller patch can stand for the inner area.
// - The trained cascade starts every stage's sum afresh; the toolkit keeps one running sum. Each
//   stage's threshold is folded into the table of its last stump (subtracted from both values),
//   and each stage ends with a rejection threshold of 0, as the compaction of the rectangle feature
//   folds them: then every stage's margin is added to the running sum. A window that passes every
//   stage of the trained cascade passes the converted one; the converted one would also pass a
//   window whose earlier margins make up for a stage that it fails, so each stage's tables are
//   made 50 times larger than the previous stage's: what earlier stages carry then moves a
//   stage's decision by a fiftieth of their margins at most. (With equal tables the converted
//   cascade accepted 2000 times as many windows as the trained one.)
// The face tests measure the agreement on the same windows: of 14.2 million windows of the
// packages' photos at scale 1, 99.9995 % are decided alike; of the 135 that the trained cascade
// accepts the converted one accepts 116, and it accepts 49 others.
// - Those others are what the deviation over the whole window lets through, and on photos without
//   people they merge into false faces, above all in the editor's scan of all four quarter turns.
//   The modules therefore ask every stage for a margin of 0.2 of a stump's value more than the
//   trained threshold: then the converted cascade accepts 69 of the 14.2 million windows, 64 of
//   them accepted by the trained one. A larger margin loses faces that the trained cascade itself
//   accepts in few windows: with 0.3 the large face of the frontal portrait of the face tests keeps
//   2 windows at the size that the editor scans, fewer than the hit limit, at every quarter turn.
//   (Restarting each stage's sum, by repeating the previous stage's stumps with their values
//   negated, takes away what the running sum lets through but changes little: 155 windows
//   accepted in place of 165 without a margin, and the portrait lost at two quarter turns with a
//   margin of 0.2.)
// - The face layer asks for 20 pixels between the eyes, 9.33 in the window, so every scan starts
//   at a scale of 2.1435 = 1.1^8 and steps through the trained tool's own scales; above 2 the
//   trained tool visits every window position too, so the hit limit of 4 is a group of 4 windows,
//   its rule for 3 neighbours. Its scan still samples other pixels: it resizes the whole picture
//   for each scale, where the toolkit's scanner halves it first and resamples the halved copy
//   from its corner, which smooths the scales just above each power of two. That is what the
//   modules still miss, measured on the upright face crops below. Every crop that the trained
//   tool finds and the modules miss has a group of 1 to 3 windows boxed within the face, so
//   keeping the best window's box where the trained tool averages the group costs nothing. The
//   trained cascade evaluated exactly (the inner area's deviation, each stage afresh) on the
//   trained tool's own resized pictures and merged by the toolkit with a hit limit of 7 finds
//   what the trained tool finds (98 large and 97 small crops, 3 false faces on the photos without
//   people over four turns); on the scanner's pictures it finds 96 and 94 with 4 false ones,
//   where the modules find 97 and 95 with 2, and 98 and 96 with 2 on the resized pictures. The
//   deviation over the whole window is thus not what costs faces: the exact cascade shows more
//   false faces under the toolkit's merge (8 at a hit limit of 4) than the modules with their
//   margin. A scanner that resamples without halving finds a crop more at most turns but loses
//   the frontal portrait at two quarter turns. And a turned picture is sampled at other pixels
//   than the upright one, which moves a face or two per turn.
// - Beside the trained tool with 5 neighbours, on the face tests' photos and on the imaging
//   package's small face crops (100 with a face and 100 without, on sheets at 75 and at 50 pixels
//   a crop), each turned all four ways: the editor's scan finds 5, 4, 5 and 5 of the 5 faces of the
//   photos of people per quarter turn where the trained tool finds 4; 97, 97, 96 and 97 of the
//   large crops' faces where it finds 98; 95, 93, 94 and 95 of the small ones where it finds 97;
//   and it shows 2, 3, 2 and 1 false faces on the photos without people (most on building.jpg,
//   some confident enough to turn the photo) where the trained tool, scanning all four turns,
//   shows 3. The collage's scan at 800 and at 500 pixels finds 5 and 1 faces of people, as the
//   trained tool does, 96 and 95 large faces where it finds 97, 97 and 95 small ones where it
//   finds 98 and 97, and no false face where it shows 0 and 2.
#pragma once

#include <string>

#include "samples/pictor/faces/trained_cascade.h"

namespace samples {

// The path of the trained cascade that the build installs (packages.txt).
const char* FrontalFaceCascadePath();

// The margin above each stage's trained threshold that the modules ask for, in stump values.
constexpr float kModuleStageMargin = 0.2f;

// The cascade as a `vpf_RectFeature` with a rejection threshold after every stage, each stage's
// threshold raised by `stageMargin` (0 for the trained cascade as it is).
std::string CascadeRectFeatureText(const TrainedCascade& cascade, float stageMargin);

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
