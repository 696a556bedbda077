// Finding the faces of all pictures of a collage at once.
#pragma once

#include <string_view>

#include "base/per_thread.h"
#include "pictor/export/collage/collage_photo.h"
#include "pictor/faces/face_module_data.h"

namespace kelvra_editing_collage {

// Each worker keeps the model that it first saw, so use one object for one model.
class FaceDetectionMultiThreads {
 public:
  // Fills in each picture's face data. `model` is a finder's module file, and `target_size` the
  // longer side that the pictures are scaled to for it. False when any picture fails.
  bool DetectFaces(std::string_view model, int target_size, bool landmarks_3d, int thread_count,
                   const CollagePhotos& photos);

 private:
  // The task for one picture: finds its faces, scales them to the picture's size and answers
  // whether both worked. It returns its result, which the caller counts, instead of clearing a
  // flag that several workers share, and reads the model that DetectFaces holds for the pool's
  // whole life instead of a copy for each task.
  bool DetectFacesInPhoto(std::string_view model, int target_size, bool landmarks_3d,
                          CollagePhoto* photo);

  base::PerThreadObject<pictor::FaceModuleData> module_data_;
};

}  // namespace kelvra_editing_collage
