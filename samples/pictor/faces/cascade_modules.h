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
// The face tests measure the agreement on the same windows: of 14.4 million windows of the
// packages' photos at scale 1, 99.9995 % are decided alike; of the 135 that the trained cascade
// accepts the converted one accepts 116, and it accepts 49 others.
// - Those others are what the deviation over the whole window lets through, and on photos without
//   people they merge into false faces, above all in the editor's scan of all four quarter turns.
//   The modules therefore ask every stage for a margin of 0.05 of a stump's value more than the
//   trained threshold: then the converted cascade accepts 130 of the 14.4 million windows, 107 of
//   them accepted by the trained one. A larger margin loses faces that the trained cascade itself
//   accepts in few windows: with 0.1 the large face of the frontal portrait of the face tests keeps
//   4 windows at the size that the editor scans, fewer than the hit limit, at every quarter turn;
//   without a margin a badge on the astronaut's suit merges into a face. (Restarting each stage's
//   sum, by repeating the previous stage's stumps with their values negated, takes away what the
//   running sum lets through but changes little: 155 windows accepted in place of 165 without a
//   margin.)
// - The face layer asks for 20 pixels between the eyes, 9.33 in the window, so every scan starts
//   at a scale of 2.1435 = 1.1^8 and steps through the trained tool's own scales; above 2 the
//   trained tool visits every window position too, and the toolkit's scanner resizes the whole
//   picture for each scale with the pixel centres aligned, as the trained tool does, so both look
//   at the same pixels and a turned picture at the same pixels as the upright one: the modules
//   find as many faces at every quarter turn. The hit limit of 5 is a group of 5 windows, the
//   trained tool's rule for 4 neighbours; with 5 neighbours it loses the frontal portrait, whose
//   face it accepts in 4 windows. (When the scanner halved the picture first and resampled the
//   halved copy from its corner, the modules found 1 to 4 fewer of the crops' faces per turn than
//   the trained tool, with a margin of 0.2 and a hit limit of 4; every such miss had a group of 1
//   to 3 windows boxed within the face.)
// - Beside the trained tool with 5 neighbours, on the face tests' photos and on the imaging
//   package's small face crops (100 with a face and 100 without, on sheets at 75 and at 50 pixels
//   a crop), each turned all four ways: the editor's scan finds the 5 faces of the photos of people
//   at every quarter turn where the trained tool finds 4 (not the portrait); 98 of the large crops'
//   faces and 97 of the small ones at every turn, as it does; and it shows 3, 2, 3 and 3 false
//   faces on the photos without people where the trained tool, scanning all four turns, shows 3,
//   and none on the photos of people. The collage's scan at 800 and at 500 pixels finds 5 and 2
//   faces of people where the trained tool finds 5 and 1, 98 and 98 large faces where it finds 97
//   and 97, 98 and 97 small ones as it does, and 0 and 2 false faces (on the crops without a face)
//   as it does.
#pragma once

#include <string>

#include "samples/pictor/faces/trained_cascade.h"

namespace samples {

// The path of the trained cascade that the build installs (packages.txt).
const char* FrontalFaceCascadePath();

// The margin above each stage's trained threshold that the modules ask for, in stump values.
constexpr float kModuleStageMargin = 0.05f;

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
