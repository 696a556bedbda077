// The face modules on photos that none of their settings was chosen on: the photos of
// tests/support/unseen_photos/photos.txt, which its `fetch` lays out in a folder. The tests run
// when UNSEEN_FACE_PHOTOS names that folder and are skipped otherwise. They count, as the face
// tests count on the other photo sets, the faces that the editor's scan finds and its false faces
// at each quarter turn of each photo, and the same for the collage's scan at its two sizes, and
// they fail only when the set is not what its list says. Nothing may be tuned on what they print:
// the set stays unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pictor/export/collage/face_detection_threads.h"
#include "pictor/faces/face_detection.h"
#include "pictor/image/buffer_util.h"
#include "pictor/image/png_decoder.h"
#include "samples/pictor/faces/cascade_modules.h"

namespace pictor {
namespace {

struct Box {
  float x1, y1, x2, y2;
};

// A labelled face: one to be found (`wanted`), upright after `turn` quarter turns
// counterclockwise, or one that is not looked for.
struct Face {
  Box box;
  bool wanted;
  int turn;
};

struct Photo {
  bool people = false;
  std::string name;
  int width = 0, height = 0;
  std::vector<Face> faces;
};

// The photos of the list, in its order.
std::vector<Photo> ReadList() {
  std::ifstream file(UNSEEN_PHOTOS_LIST);
  std::vector<Photo> photos;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "people" || kind == "none") {
      Photo photo;
      std::string package, path;
      photo.people = kind == "people";
      words >> photo.name >> package >> path >> photo.width >> photo.height;
      photos.push_back(photo);
    } else if ((kind == "face" || kind == "other") && !photos.empty()) {
      Face face{{0, 0, 0, 0}, kind == "face", 0};
      words >> face.box.x1 >> face.box.y1 >> face.box.x2 >> face.box.y2;
      if (face.wanted) words >> face.turn;
      photos.back().faces.push_back(face);
    }
  }
  return photos;
}

const std::vector<Photo>& Photos() {
  static const std::vector<Photo> photos = ReadList();
  return photos;
}

// The folder that `fetch` wrote, or empty.
std::string Folder() {
  const char* folder = std::getenv("UNSEEN_FACE_PHOTOS");
  return folder == nullptr ? std::string() : std::string(folder) + "/";
}

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

Rgb ReadPhoto(const Photo& photo) {
  std::ifstream file(Folder() + photo.name + ".png", std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), {});
  Rgb rgb;
  std::vector<uint8_t> rgba;
  kelvra_editing_mobile::DecodePng(data, &rgb.width, &rgb.height, &rgba);
  rgb.bytes.resize(rgba.size() / 4 * 3);
  for (size_t i = 0; i < rgba.size() / 4; ++i) std::copy_n(&rgba[4 * i], 3, &rgb.bytes[3 * i]);
  return rgb;
}

// Turned clockwise by quarter turns.
Rgb Turned(const Rgb& photo, int quarters) {
  if (quarters % 4 == 0) return photo;
  const bool sideways = quarters % 2 == 1;
  Rgb out{sideways ? photo.height : photo.width, sideways ? photo.width : photo.height, {}};
  out.bytes.resize(photo.bytes.size());
  for (int y = 0; y < photo.height; ++y) {
    for (int x = 0; x < photo.width; ++x) {
      int tx = x, ty = y;
      if (quarters == 1) tx = photo.height - 1 - y, ty = x;
      if (quarters == 2) tx = photo.width - 1 - x, ty = photo.height - 1 - y;
      if (quarters == 3) tx = y, ty = photo.width - 1 - x;
      std::copy_n(&photo.bytes[3 * (static_cast<size_t>(y) * photo.width + x)], 3,
                  &out.bytes[3 * (static_cast<size_t>(ty) * out.width + tx)]);
    }
  }
  return out;
}

// A box of a width x height picture, where it lies once the picture is turned clockwise.
Box Turned(const Box& box, int width, int height, int quarters) {
  switch (quarters % 4) {
    case 1:
      return {height - box.y2, box.x1, height - box.y1, box.x2};
    case 2:
      return {width - box.x2, height - box.y2, width - box.x1, height - box.y1};
    case 3:
      return {box.y1, width - box.x2, box.y2, width - box.x1};
    default:
      return box;
  }
}

std::vector<Box> BoxesOf(const EditListFaceData& face_data, float factor) {
  std::vector<Box> boxes;
  for (const CompactFaceParams& face : face_data.compact_faces()) {
    const auto& box = face.detection_bounding_box();
    boxes.push_back({box.top_left().x() * factor, box.top_left().y() * factor,
                     box.bottom_right().x() * factor, box.bottom_right().y() * factor});
  }
  return boxes;
}

const std::string& Finder() {
  static const std::string finder = samples::CascadeFaceFinderText(
      samples::ReadTrainedCascade(samples::FrontalFaceCascadePath()));
  return finder;
}

// The editor's scan: the photo up to 800 pixels long, for faces turned any way. Boxes in the
// photo's pixels.
constexpr int kEditorLimit = 800;
constexpr float kEditorRoll = 180;

std::vector<Box> EditorFaces(const Rgb& photo) {
  static const FaceModuleData modules = [] {
    FaceModuleData modules;
    modules.finder.assign(Finder().begin(), Finder().end());
    return modules;
  }();
  const int longer = std::max(photo.width, photo.height);
  const int target = std::min(kEditorLimit, longer);
  FaceDetectorSettings settings;
  settings.roll = kEditorRoll;
  EditListFaceData face_data;
  const buffer_t buffer = MakeBufferT(const_cast<uint8_t*>(photo.bytes.data()),
                                      {photo.width, photo.height, 3}, {2, 0, 1});
  EXPECT_TRUE(FillInFaceData(modules, buffer, target, settings, &face_data));
  return BoxesOf(face_data, static_cast<float>(longer) / static_cast<float>(target));
}

// The collage's own detection at one of its sizes, upright faces only, in the photo's pixels.
std::vector<Box> CollageFaces(const Rgb& photo, int target) {
  kelvra_editing_collage::CollagePhoto cell;
  cell.width = photo.width;
  cell.height = photo.height;
  EXPECT_TRUE(cell.picture.InitFromBuffer(MakeBufferT(const_cast<uint8_t*>(photo.bytes.data()),
                                                      {photo.width, photo.height, 3}, {2, 0, 1})));
  EXPECT_TRUE(kelvra_editing_collage::FaceDetectionMultiThreads().DetectFaces(
      Finder(), target, /*landmarks_3d=*/false, 1, {&cell}));
  return BoxesOf(cell.face_data, 1);
}

struct Tally {
  int faces = 0;
  int found = 0;
  int false_faces = 0;
  int on_other_faces = 0;
};

// As the face tests count: a box finds a wanted face not found before when its centre lies in the
// face's box and its width is between 0.4 and 1.6 of the face's. A box whose centre lies in a
// face that is not looked for counts apart; any other box is a false face. Prints the misses and
// the false faces.
void Count(const std::string& name, const std::vector<Box>& found, const std::vector<Face>& faces,
           Tally* tally) {
  std::vector<bool> taken(faces.size());
  for (const Face& face : faces) tally->faces += face.wanted;
  const auto inside = [](float x, float y, const Box& b) {
    return x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
  };
  for (const Box& box : found) {
    const float cx = (box.x1 + box.x2) / 2, cy = (box.y1 + box.y2) / 2;
    bool matched = false, other = false;
    for (size_t i = 0; i < faces.size() && !matched; ++i) {
      const Box& face = faces[i].box;
      const float ratio = (box.x2 - box.x1) / (face.x2 - face.x1);
      if (!inside(cx, cy, face)) continue;
      if (!faces[i].wanted) {
        other = true;
        continue;
      }
      matched = !taken[i] && ratio >= 0.4f && ratio <= 1.6f;
      if (matched) taken[i] = true;
    }
    if (matched) {
      ++tally->found;
    } else if (other) {
      ++tally->on_other_faces;
    } else {
      ++tally->false_faces;
      std::printf("  %s: false face (%.0f %.0f %.0f %.0f)\n", name.c_str(), box.x1, box.y1, box.x2,
                  box.y2);
    }
  }
  for (size_t i = 0; i < faces.size(); ++i) {
    if (faces[i].wanted && !taken[i]) {
      const Box& b = faces[i].box;
      std::printf("  %s: missed (%.0f %.0f %.0f %.0f)\n", name.c_str(), b.x1, b.y1, b.x2, b.y2);
    }
  }
}

void Print(const char* what, bool people, const Tally& tally) {
  if (people) {
    std::printf("%s: %d faces; found %d; false faces %d; on faces not looked for %d\n", what,
                tally.faces, tally.found, tally.false_faces, tally.on_other_faces);
  } else {
    std::printf("%s: false faces %d\n", what, tally.false_faces);
  }
}

// The tests run only where the set is laid out.
class UnseenPhotoSet : public testing::Test {
 protected:
  void SetUp() override {
    if (Folder().empty()) GTEST_SKIP() << "UNSEEN_FACE_PHOTOS names no folder";
  }
};

// Reads each photo of one kind, as its list says it is, and hands it to `judge`.
template <typename Judge>
void ForEachPhoto(bool people, Judge judge) {
  int count = 0;
  for (const Photo& photo : Photos()) {
    if (photo.people != people) continue;
    const Rgb rgb = ReadPhoto(photo);
    ASSERT_EQ(rgb.width, photo.width) << photo.name << " missing or not as listed";
    ASSERT_EQ(rgb.height, photo.height) << photo.name;
    for (const Face& face : photo.faces) {
      ASSERT_TRUE(face.box.x1 < face.box.x2 && face.box.y1 < face.box.y2 && face.box.x1 >= 0 &&
                  face.box.y1 >= 0 && face.box.x2 <= photo.width && face.box.y2 <= photo.height)
          << photo.name;
    }
    judge(photo, rgb);
    ++count;
  }
  EXPECT_GT(count, 0);
}

struct KindAndTurn {
  bool people;
  int quarters;
};

class UnseenPhotosInTheEditor : public UnseenPhotoSet,
                                public testing::WithParamInterface<KindAndTurn> {};

// The editor's scan at one quarter turn of every photo of one kind.
TEST_P(UnseenPhotosInTheEditor, CountsFacesAndFalseFaces) {
  // Plain names: a lambda may not capture a structured binding before C++20.
  const bool people = GetParam().people;
  const int quarters = GetParam().quarters;
  Tally tally;
  ForEachPhoto(people, [&](const Photo& photo, const Rgb& rgb) {
    std::vector<Face> faces;
    for (Face face : photo.faces) {
      face.box = Turned(face.box, photo.width, photo.height, quarters);
      faces.push_back(face);
    }
    Count(photo.name, EditorFaces(Turned(rgb, quarters)), faces, &tally);
  });
  const std::string what = std::string(people ? "People" : "WithoutPeople") + " turned by " +
                           std::to_string(quarters * 90);
  Print(what.c_str(), people, tally);
}

std::vector<KindAndTurn> EveryKindAndTurn() {
  std::vector<KindAndTurn> cases;
  for (const bool people : {true, false}) {
    for (int quarters = 0; quarters < 4; ++quarters) cases.push_back({people, quarters});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(UnseenPhotos, UnseenPhotosInTheEditor,
                         testing::ValuesIn(EveryKindAndTurn()),
                         [](const testing::TestParamInfo<KindAndTurn>& info) {
                           return std::string(info.param.people ? "People" : "WithoutPeople") +
                                  "TurnedBy" + std::to_string(info.param.quarters * 90);
                         });

struct KindAndSize {
  bool people;
  int target;
};

class UnseenPhotosInTheCollage : public UnseenPhotoSet,
                                 public testing::WithParamInterface<KindAndSize> {};

// The collage's scan of the photos as they lie: only upright faces are looked for, so a face that
// the photo holds turned counts as one not looked for.
TEST_P(UnseenPhotosInTheCollage, CountsFacesAndFalseFaces) {
  const bool people = GetParam().people;
  const int target = GetParam().target;
  Tally tally;
  ForEachPhoto(people, [&](const Photo& photo, const Rgb& rgb) {
    std::vector<Face> faces = photo.faces;
    for (Face& face : faces) face.wanted = face.wanted && face.turn == 0;
    Count(photo.name, CollageFaces(rgb, target), faces, &tally);
  });
  const std::string what =
      std::string(people ? "People" : "WithoutPeople") + " at " + std::to_string(target);
  Print(what.c_str(), people, tally);
}

INSTANTIATE_TEST_SUITE_P(UnseenPhotos, UnseenPhotosInTheCollage,
                         testing::Values(KindAndSize{true, 800}, KindAndSize{true, 500},
                                         KindAndSize{false, 800}, KindAndSize{false, 500}),
                         [](const testing::TestParamInfo<KindAndSize>& info) {
                           return std::string(info.param.people ? "People" : "WithoutPeople") +
                                  "At" + std::to_string(info.param.target);
                         });

}  // namespace
}  // namespace pictor
