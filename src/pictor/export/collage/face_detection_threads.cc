#include "pictor/export/collage/face_detection_threads.h"

#include <algorithm>
#include <atomic>

#include "base/thread_pool.h"
#include "pictor/faces/face_detection.h"

namespace kelvra_editing_collage {

bool FaceDetectionMultiThreads::DetectFaces(std::string_view model, int target_size,
                                            bool landmarks_3d, int thread_count,
                                            const CollagePhotos& photos) {
  if (photos.empty()) return true;
  std::atomic<size_t> successes = 0;
  // The count comes from Java: a pool of no workers would never run the tasks and the wait below
  // would never end. Workers beyond the pictures would stay idle, so no more are started.
  base::ThreadPool pool(std::clamp<int>(thread_count, 1, photos.size()));
  pool.StartWorkers();
  for (CollagePhoto* photo : photos) {
    // Each task reports its success by its result, counted atomically: a plain flag that several
    // workers may set at once is a data race. An exception that leaves a task counts as a
    // failure: on a worker thread it would end the process.
    pool.AddTask([&, photo] {
      try {
        successes += DetectFacesInPhoto(model, target_size, landmarks_3d, photo);
      } catch (const std::exception& error) {
        LOG(ERROR) << "Face detection threw " << error.what();
      } catch (...) {
        LOG(ERROR) << "Face detection threw";
      }
    });
  }
  pool.JoinAll();
  return successes == photos.size();
}

bool FaceDetectionMultiThreads::DetectFacesInPhoto(std::string_view model, int target_size,
                                                   bool landmarks_3d, CollagePhoto* photo) {
  std::unique_ptr<pictor::FaceModuleData>& module_data = *module_data_.GetSlot();
  if (module_data == nullptr) {
    module_data = std::make_unique<pictor::FaceModuleData>();
    module_data->finder.assign(model.begin(), model.end());
  }
  pictor::FaceDetectorSettings settings;
  settings.landmarks_3d = landmarks_3d;

  // An unreadable picture has the size 0 x 0, which the detection refuses.
  buffer_t image = photo->picture.buffer();
  image.extent[0] = photo->width;
  image.extent[1] = photo->height;
  return pictor::FillInFaceData(*module_data, image, target_size, settings, &photo->face_data) &&
         pictor::ScaleFaces(photo->width, photo->height, &photo->face_data);
}

}  // namespace kelvra_editing_collage
