// Real photographs from the packages that packages.txt installs and one beside this file, and the
// trained cascade's own detector as the face tests' yardstick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Photos of people whose faces look at the camera; the last is the portrait.
std::vector<std::string> PhotosWithPeople();

// Photos of things, animals and places, without people.
std::vector<std::string> PhotosWithoutPeople();

// A larger set that the face tests judge the modules on and nothing is tuned to: more photos of
// people, from the vision library's documentation, and 100 more photos without people, from the
// vision and imaging libraries' examples, the photographs among a children's programming tool's
// stage backgrounds and a desktop's nature wallpapers. Each checked by eye.
std::vector<std::string> MorePhotosWithPeople();
std::vector<std::string> MorePhotosWithoutPeople();

// The photo as rows of red, green and blue bytes; empty when it cannot be read.
struct RgbPhoto {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
RgbPhoto ReadRgbPhoto(const std::string& path);

// An open book on grass, without a face, on whose pages and shadows the cascade is easily
// fooled: 512 x 512.
std::string OpenBookPhoto();

struct Box {
  float x1, y1, x2, y2;
};

// The frontal faces of the photos of people, in the photo's pixels, boxed where the trained tool's
// detector boxes them (each checked by eye; the other people of the photos show a profile, the
// back of the head, or a face too small and blurred to be looked for).
std::vector<Box> FacesInPhoto(const std::string& path);

// A sheet of the imaging package's small face photos (25 x 25 grey crops of news photos, 100 faces
// and 100 crops of the same photos without one): 25 of them side by side, 5 x 5, each enlarged to
// `face` pixels in the middle of a cell of `cell` pixels filled by its own edge pixels. `faces` is
// the face box of each crop on the sheet, empty for the crops without a face.
struct PhotoSheet {
  RgbPhoto photo;
  std::vector<Box> faces;
};
constexpr int kCropsPerSheet = 25;
constexpr int kSheetsOfFaces = 4;
// Sheet `index` of 4 of faces or of 4 without faces; empty when the package's file is missing.
PhotoSheet CropSheet(bool with_faces, int index, int face, int cell);

// Intersection over union; 0 for boxes that do not overlap.
float IntersectionOverUnion(const Box& a, const Box& b);

// Runs the trained tool's detector with the cascade file on the grey form of `photo` (the tool's
// own conversion): windows from `min_size` pixels up, scale factor `scale_step`, and the given
// number of neighbours for a face (0 gives every accepted window); with `equalised`, on the grey
// form with its histogram equalised, as the tool's own face samples prepare it. Each thread reads
// a cascade file once.
std::vector<Box> CascadeFaces(const std::string& cascade, const RgbPhoto& photo, int min_size,
                              double scale_step, int min_neighbours, bool equalised = false);

// The same scan's accepted windows, ungrouped, and the faces that GroupedFaces makes of them: the
// detector's own grouping, so that one scan serves several numbers of neighbours. CascadeFaces is
// GroupedFaces of CascadeWindows.
std::vector<Box> CascadeWindows(const std::string& cascade, const RgbPhoto& photo, int min_size,
                                double scale_step, bool equalised = false);
std::vector<Box> GroupedFaces(const std::vector<Box>& windows, int min_neighbours);

}  // namespace test_support
