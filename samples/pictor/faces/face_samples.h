// A hand-built face detector and the drawn faces that it finds. No trained model ships with the
// project: this one knows only the drawing below, two dark eyes and a dark mouth on a light oval.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

// The text form of the face graph in window coordinates: the eyes, ids 0 and 1 at (7, 9) and
// (17, 9), ending in a line feed.
const char* SampleEyeGraphText();

// The detector's text form: a 24 x 24 window, reference nodes at the eyes (7, 9) and (17, 9), and
// four boosted rectangle classifiers (eyes darker than the bridge of the nose, mouth darker than
// the cheeks and the chin).
const char* SampleFaceDetectorText();

// A multi-pose detector of one channel built from the same classifier: as a frontal face and,
// at half the weight, as a face turned by 30 degrees (pan), which it cannot tell apart.
const char* SamplePoseDetectorText();

// The same multi-pose detector with its window widened by `margin` pixels on every side and the
// face centred in it: a face drawn at (x, y) and scale s is found in the window whose upper left
// corner is (x - margin s, y - margin s).
std::string SamplePoseDetectorText(int margin);

// The face finder module around that detector, as a module file holds it: it hands out the faces
// that the detector finds, best first.
std::string SampleFaceFinderText();

// A grey picture, rows of `width` bytes.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  GreyImage(int w, int h, uint8_t ground)
      : width(w), height(h), pixels(std::size_t(w) * h, ground) {}
  uint8_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
};

// What to draw of the face: all of it, or an oval without eyes and mouth.
enum class FaceDrawing { kFace, kBlankOval };

// Draws the face as the 24 x 24 model window enlarged by `scale`, its upper left corner at (x, y):
// an oval of 200 centred at (12, 12) with radii 11 and 12, eyes of 30 and radius 2 at the
// reference nodes, and a mouth of 30 over x 8 to 16 and y 17 to 19. Upside down, it is turned
// by 180 degrees.
void DrawFace(GreyImage& image, float x, float y, float scale,
              FaceDrawing drawing = FaceDrawing::kFace, bool upsideDown = false);

// Adds uniform noise of at most `amplitude` grey levels either way, seeded.
void AddNoise(GreyImage& image, int amplitude, unsigned seed);

}  // namespace samples
