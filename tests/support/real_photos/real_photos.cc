#include "tests/support/real_photos/real_photos.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

namespace test_support {
namespace {

constexpr const char* kOpencvPhotos = "/usr/share/doc/opencv-doc/examples/data/";
constexpr const char* kImagingPhotos = "/usr/lib/python3/dist-packages/skimage/data/";
constexpr const char* kOpencvDocImages = "/usr/share/doc/opencv-doc/opencv4/html/";
// A frontal portrait whose large face the trained cascade accepts in few windows.
constexpr const char* kPortrait = REAL_PHOTOS_SOURCE "portrait.jpg";

}  // namespace

std::vector<std::string> PhotosWithPeople() {
  return {std::string(kImagingPhotos) + "astronaut.png", std::string(kOpencvPhotos) + "messi5.jpg",
          std::string(kOpencvPhotos) + "basketball1.png",
          std::string(kOpencvPhotos) + "basketball2.png", kPortrait};
}

std::vector<std::string> PhotosWithoutPeople() {
  std::vector<std::string> photos;
  for (const char* name : {"fruits.jpg", "building.jpg", "home.jpg", "baboon.jpg", "aero1.jpg",
                           "butterfly.jpg", "orange.jpg", "apple.jpg", "HappyFish.jpg"}) {
    photos.push_back(std::string(kOpencvPhotos) + name);
  }
  // Not the coins, which bear heads.
  for (const char* name : {"coffee.png", "chelsea.png", "rocket.jpg", "motorcycle_left.png",
                           "hubble_deep_field.jpg"}) {
    photos.push_back(std::string(kImagingPhotos) + name);
  }
  return photos;
}

std::vector<std::string> MorePhotosWithPeople() {
  std::vector<std::string> photos;
  for (const char* name : {"227943776_1.jpg", "230501201_1.jpg", "face_swapped.jpg",
                           "inpaint_basics.jpg", "GCC_CMake_Example_Tutorial.jpg"}) {
    photos.push_back(std::string(kOpencvDocImages) + name);
  }
  return photos;
}

std::vector<std::string> MorePhotosWithoutPeople() {
  std::vector<std::string> photos;
  const auto add = [&](const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) photos.push_back(folder + name);
  };
  add("/usr/share/scratch/Media/Backgrounds/Indoors/",
      {"chalkboard.jpg", "hall.jpg", "kitchen.jpg"});
  add("/usr/share/scratch/Media/Backgrounds/Nature/",
      {"beach-malibu.jpg", "canyon.jpg", "flower-bed.jpg", "forest.jpg", "garden-rock.jpg",
       "grand-canyon.jpg", "gravel-desert.jpg", "hill.jpg", "lake.jpg", "moon.jpg", "pathway.jpg",
       "tree.jpg", "water-and-rocks.jpg", "wave.jpg"});
  add("/usr/share/scratch/Media/Backgrounds/Outdoors/",
      {"atom-playground.jpg",  "bench-with-view.jpg",
       "boardwalk.jpg",        "brick-wall-and-stairs.jpg",
       "brick-wall1.jpg",      "brick-wall2.jpg",
       "building-at-mit.jpg",  "building-fireproof.jpg",
       "castle.jpg",           "city-with-water.jpg",
       "city-with-water2.jpg", "driveway.jpg",
       "hallway_outdoors.jpg", "hay_field.jpg",
       "houses.jpg",           "mansion.jpg",
       "parking-ramp.jpg",     "pool.jpg",
       "route66.jpg",          "silos.jpg",
       "the-movies.jpg",       "train-tracks1.jpg",
       "train-tracks2.jpg",    "village.jpg",
       "wooden-house.jpg"});
  add("/usr/share/scratch/Media/Backgrounds/Sports/",
      {"basketball-court1-a.jpg", "basketball-court1-b.jpg", "playing-field.jpg",
       "tennis-backboard.jpg"});
  add("/usr/share/backgrounds/mate/nature/",
      {"Aqua.jpg", "Blinds.jpg", "Dune.jpg", "FreshFlower.jpg", "Garden.jpg", "GreenMeadow.jpg",
       "LadyBird.jpg", "RainDrops.jpg", "Storm.jpg", "TwoWings.jpg", "Wood.jpg",
       "YellowFlower.jpg"});
  add(std::string(kOpencvPhotos),
      {"aero3.jpg", "aloeL.jpg", "board.jpg", "leuvenA.jpg", "licenseplate_motion.jpg",
       "rubberwhale1.png", "smarties.png", "squirrel_cls.jpg", "stuff.jpg", "chicky_512.png",
       "ela_original.jpg", "box_in_scene.png", "pca_test1.jpg", "aloeR.jpg", "leuvenB.jpg",
       "rubberwhale2.png", "text_defocus.jpg", "text_motion.jpg"});
  add(std::string(kImagingPhotos),
      {"brick.png", "grass.png", "gravel.png", "retina.jpg", "moon.png", "ihc.png", "page.png",
       "cell.png", "microaneurysms.png", "clock_motion.png", "text.png"});
  add("/usr/share/doc/opencv-doc/examples/hfs/data/", {"000.jpg", "001.jpg", "002.jpg"});
  add("/usr/share/doc/opencv-doc/examples/text/",
      {"scenetext02.jpg", "scenetext04.jpg", "scenetext05.jpg"});
  add(std::string(kOpencvDocImages), {"astra_color.jpg", "detect_test1.jpg", "fusion_mertens.jpg",
                                      "Pyramids_Tutorial_Original_Image.jpg", "fsrcnnOutput.jpg",
                                      "choriginal.jpg", "singlemarkersoriginal.jpg"});
  return photos;
}

std::string OpenBookPhoto() { return REAL_PHOTOS_SOURCE "book.png"; }

std::vector<Box> FacesInPhoto(const std::string& path) {
  static const std::map<std::string, std::vector<Box>> faces = {
      {std::string(kImagingPhotos) + "astronaut.png", {{176, 65, 274, 163}}},
      {std::string(kOpencvPhotos) + "messi5.jpg", {{228, 94, 264, 130}}},
      {std::string(kOpencvPhotos) + "basketball1.png", {{70, 89, 114, 133}}},
      {std::string(kOpencvPhotos) + "basketball2.png", {{71, 89, 114, 132}}},
      {kPortrait, {{302, 117, 510, 325}}},
      {std::string(kOpencvDocImages) + "227943776_1.jpg", {{113, 96, 294, 277}}},
      {std::string(kOpencvDocImages) + "230501201_1.jpg", {{110, 210, 488, 588}}},
      {std::string(kOpencvDocImages) + "face_swapped.jpg", {{84, 66, 221, 203}}},
      // A damaged old print of a couple beside its mended copy.
      {std::string(kOpencvDocImages) + "inpaint_basics.jpg",
       {{52, 90, 103, 141}, {127, 16, 179, 68}, {279, 90, 330, 141}, {352, 15, 406, 69}}},
      // A photo shown in a program's window.
      {std::string(kOpencvDocImages) + "GCC_CMake_Example_Tutorial.jpg", {{85, 101, 151, 167}}},
  };
  const auto face = faces.find(path);
  if (face == faces.end()) return {};
  return face->second;
}

namespace {

constexpr int kCropSide = 25;
constexpr int kCropCount = 200;  // the faces first
constexpr int kSheetSide = 5;

// The crops as bytes, from the package's array file of 200 x 25 x 25 little-endian doubles in
// [0, 1]; empty when the file is missing or not of that form.
const std::vector<uint8_t>& Crops() {
  static const std::vector<uint8_t> crops = [] {
    std::ifstream file(std::string(kImagingPhotos) + "lfw_subset.npy", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // A 10-byte preamble whose last two bytes give the length of the header text.
    constexpr size_t kPreamble = 10;
    const size_t values = static_cast<size_t>(kCropCount) * kCropSide * kCropSide;
    if (bytes.size() < kPreamble) return std::vector<uint8_t>();
    const size_t start = kPreamble + static_cast<uint8_t>(bytes[8]) +
                         256 * static_cast<size_t>(static_cast<uint8_t>(bytes[9]));
    if (bytes.size() != start + values * sizeof(double) ||
        bytes.find("'<f8'") == std::string::npos) {
      return std::vector<uint8_t>();
    }
    std::vector<uint8_t> out(values);
    for (size_t i = 0; i < values; ++i) {
      double value;
      std::memcpy(&value, bytes.data() + start + i * sizeof value, sizeof value);
      out[i] = cv::saturate_cast<uint8_t>(value * 255);
    }
    return out;
  }();
  return crops;
}

}  // namespace

PhotoSheet CropSheet(bool with_faces, int index, int face, int cell) {
  const std::vector<uint8_t>& crops = Crops();
  PhotoSheet sheet;
  if (crops.empty()) return sheet;
  cv::Mat grey(kSheetSide * cell, kSheetSide * cell, CV_8U);
  const int margin = (cell - face) / 2;
  for (int i = 0; i < kCropsPerSheet; ++i) {
    const int crop = (with_faces ? 0 : kCropCount / 2) + index * kCropsPerSheet + i;
    const cv::Mat small(kCropSide, kCropSide, CV_8U,
                        const_cast<uint8_t*>(crops.data()) + crop * kCropSide * kCropSide);
    cv::Mat enlarged, framed;
    cv::resize(small, enlarged, cv::Size(face, face), 0, 0, cv::INTER_CUBIC);
    cv::copyMakeBorder(enlarged, framed, margin, cell - face - margin, margin, cell - face - margin,
                       cv::BORDER_REPLICATE);
    const int x = i % kSheetSide * cell, y = i / kSheetSide * cell;
    framed.copyTo(grey(cv::Rect(x, y, cell, cell)));
    if (with_faces) {
      sheet.faces.push_back({static_cast<float>(x + margin), static_cast<float>(y + margin),
                             static_cast<float>(x + margin + face),
                             static_cast<float>(y + margin + face)});
    }
  }
  cv::Mat rgb;
  cv::cvtColor(grey, rgb, cv::COLOR_GRAY2RGB);
  sheet.photo.width = rgb.cols;
  sheet.photo.height = rgb.rows;
  sheet.photo.rgb.assign(rgb.data, rgb.data + rgb.total() * 3);
  return sheet;
}

RgbPhoto ReadRgbPhoto(const std::string& path) {
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  RgbPhoto photo;
  if (bgr.empty()) return photo;
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  photo.width = rgb.cols;
  photo.height = rgb.rows;
  photo.rgb.assign(rgb.data, rgb.data + rgb.total() * 3);
  return photo;
}

float IntersectionOverUnion(const Box& a, const Box& b) {
  const float width = std::min(a.x2, b.x2) - std::max(a.x1, b.x1);
  const float height = std::min(a.y2, b.y2) - std::max(a.y1, b.y1);
  if (width <= 0 || height <= 0) return 0;
  const float common = width * height;
  const float all = (a.x2 - a.x1) * (a.y2 - a.y1) + (b.x2 - b.x1) * (b.y2 - b.y1) - common;
  return common / all;
}

std::vector<Box> CascadeWindows(const std::string& cascade, const RgbPhoto& photo, int min_size,
                                double scale_step, bool equalised) {
  // Reading the cascade costs a sixth of a scan under emulation; a classifier serves one thread.
  thread_local std::map<std::string, cv::CascadeClassifier> classifiers;
  auto classifier = classifiers.find(cascade);
  if (classifier == classifiers.end()) {
    classifier = classifiers.emplace(cascade, cv::CascadeClassifier(cascade)).first;
  }
  const cv::Mat rgb(photo.height, photo.width, CV_8UC3, const_cast<uint8_t*>(photo.rgb.data()));
  cv::Mat grey;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  if (equalised) cv::equalizeHist(grey, grey);
  std::vector<cv::Rect> found;
  classifier->second.detectMultiScale(grey, found, scale_step, 0, 0, cv::Size(min_size, min_size));
  std::vector<Box> boxes;
  for (const cv::Rect& r : found) {
    boxes.push_back({static_cast<float>(r.x), static_cast<float>(r.y),
                     static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)});
  }
  return boxes;
}

std::vector<Box> GroupedFaces(const std::vector<Box>& windows, int min_neighbours) {
  std::vector<cv::Rect> rects;
  for (const Box& box : windows) {
    rects.emplace_back(static_cast<int>(box.x1), static_cast<int>(box.y1),
                       static_cast<int>(box.x2 - box.x1), static_cast<int>(box.y2 - box.y1));
  }
  // The detector groups its windows so, with this closeness, before it returns them.
  constexpr double kGroupCloseness = 0.2;
  cv::groupRectangles(rects, min_neighbours, kGroupCloseness);
  std::vector<Box> boxes;
  for (const cv::Rect& r : rects) {
    boxes.push_back({static_cast<float>(r.x), static_cast<float>(r.y),
                     static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)});
  }
  return boxes;
}

std::vector<Box> CascadeFaces(const std::string& cascade, const RgbPhoto& photo, int min_size,
                              double scale_step, int min_neighbours, bool equalised) {
  return GroupedFaces(CascadeWindows(cascade, photo, min_size, scale_step, equalised),
                      min_neighbours);
}

}  // namespace test_support
