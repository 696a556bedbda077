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
// The face tests measure the agreement on the same windows: of 13.1 million windows of the
// packages' photos at scale 1, 99.9995 % are decided alike; of the 127 that the trained cascade
// accepts the converted one accepts 110, and it accepts 44 others.
// - Those others are what the deviation over the whole window lets through, and on photos without
//   people they merge into false faces, above all in the editor's scan of all four quarter turns.
//   The modules therefore ask every stage for a margin of 0.3 of a stump's value more than the
//   trained threshold, and take fewer merged windows for a face (the hit limit below): then they
//   find every face of the tests' photos that the trained tool finds, none on the photos without
//   people, and no other on the photos of people (with a margin of a quarter the collage's scan
//   took the badge on the astronaut's suit for a face). With the margin the converted cascade
//   accepts 46 of the 13.1 million windows, 45 of them accepted by the trained one.
// - The margin and the hit limit hold on photos that they were not chosen on: the imaging package's
//   small face crops, 100 with a face and 100 without, on sheets at 75 and at 50 pixels a crop, and
//   each sheet and photo turned all four ways. The modules find 97 of the 100 large faces and 91 to
//   94 of the small ones, where the trained tool with 5 neighbours finds 98 and 94 (with 3, 99 and
//   97), and they show no false face where it shows up to 3 (with 3 neighbours, 5). A hit limit of
//   3 finds 93 to 95 small faces but shows 2 false faces on the photos without people, one of which
//   turns its photo in the editor; a margin of 0.2 finds 94 to 95 and shows up to 4 false faces.
// - The face layer asks for 20 pixels between the eyes, 9 in the window, so every scan starts at a
//   scale of 2.22; above 2 the trained tool visits every window position too, so the hit limit of 4
//   is a group of 4 windows, its rule for 3 neighbours (its 5 neighbours take 6). On 29 photos that
//   the face tests do not use, each also tilted by 12 degrees and turned all four ways, the modules
//   show 1, 3, 4 and 1 false faces per quarter turn, where the trained tool scanning all four turns
//   shows 4 with 5 neighbours and 13 with 3.
// - What the modules cannot tell from a face: on the upright half-timbered house of leuvenA.jpg the
//   trained cascade itself, turned by 180 degrees as for an upside-down face, accepts 5 windows at
//   the smallest scale, and the modules merge 4 of them into a face that turns the photo upside
//   down. The trained tool's own detector reports that face too with a scale factor of 1.05 or
//   1.105, grouping 4 windows or more there (its rule for 3 neighbours; 6, its rule for 5, with
//   1.105 and windows from 44 pixels); its factor of 1.1, stepping from 2.14 to 2.36, leaves one.
//   The same photo turned by a quarter or a half turn shows the modules no face: the pattern lies
//   at the edge of what the cascade accepts, and a turned photo is sampled at other pixels. The
//   small faces of the photos of people come with 4 to 6 windows as well. No margin from 0 to 0.35,
//   hit limit from 3 to 10 or scale step of 1.05 clears that house without losing one of those
//   faces or showing false faces on the other photos without people (most on building.jpg).
// - On the 32 photos of opencv-doc's manual and of matplotlib's sample data in which the trained
//   tool finds faces of 60 pixels and more (97 faces with 5 neighbours in the copy that the editor
//   scans, on portraits, group photos and sheets of face photos), the editor's scan finds 93, 92,
//   93 and 92 of them per quarter turn, and 3, 1, 1 and 1 faces that the trained tool passes over
//   (on a sheet of eigenfaces, and one cut by the picture's edge). The turns differ by as much as a
//   shift of the photo by one pixel does. On the 89 other photos of the two photo packages it
//   shows 2, 3, 3 and 1 faces per quarter turn: a robot's, at every turn, the aloe plant of
//   aloeL.jpg and aloeR.jpg turned by a quarter or a half turn, and the house of leuvenA.jpg.
#pragma once

#include <string>

#include "samples/pictor/faces/trained_cascade.h"

namespace samples {

// The path of the trained cascade that the build installs (packages.txt).
const char* FrontalFaceCascadePath();

// The margin above each stage's trained threshold that the modules ask for, in stump values.
constexpr float kModuleStageMargin = 0.3f;

// The cascade as a `vpf_RectFeature` with a rejection threshold after every stage, each stage's
// threshold raised by `stageMargin` (0 for the trained cascade as it is).
std::string CascadeRectFeatureText(const TrainedCascade& cascade, float stageMargin);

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
