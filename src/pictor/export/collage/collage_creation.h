// Making a collage: the layout is computed here, a client draws it, and the canvas becomes a JPEG.
#pragma once

#include <string>

#include "pictor/export/collage/collage_photo.h"

namespace kelvra_editing_collage {

// A client's canvas.
class OutputImage {
 public:
  virtual ~OutputImage() = default;

  // False when there cannot be a canvas of that size.
  virtual bool Init(int width, int height) = 0;
};

// The application's side of a collage. It has only the calls that the creation makes: no reserved
// hooks, and no completion callback for DrawPhoto, whose drawing is done when it returns.
class CollageClient {
 public:
  virtual ~CollageClient() = default;

  virtual int NumPictures() const = 0;
  virtual int OutputWidth() const = 0;
  virtual int OutputHeight() const = 0;

  // A canvas that the client owns, or null.
  virtual OutputImage* CreateOutputImage(int width, int height) = 0;

  // Rows of red, green, blue and alpha, without padding.
  virtual const uint8_t* OutputPixels(OutputImage* image) = 0;

  // Draws a part of a picture into a part of the canvas, both given as fractions. Several threads
  // call it at once, for parts of the canvas that do not overlap.
  virtual void DrawPhoto(int index, const Rectangle<float>& source, const Rectangle<float>& target,
                         OutputImage* image) = 0;

  virtual void SetError(const std::string& error) = 0;
};

// Fills `output` with the JPEG file, or empties it and tells the client why. The pool that draws
// the pictures lives for the drawing alone, so no context outside the call holds it.
void CreateCollage(std::string* output, const CollagePhotos& photos, CollageClient* client);

// Compresses RGBA rows, marked as a collage that the application made.
bool WriteCollageJpegWithXmp(const uint8_t* pixels, int width, int height, std::string* output);

}  // namespace kelvra_editing_collage
