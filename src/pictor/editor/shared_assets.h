// The assets that all edit processors of the process share. They are set once, before the first
// image is initialised, and only read afterwards.
#pragma once

#include <memory>
#include <vector>

#include "pictor/editor/looks.h"
#include "pictor/editor/rw_mutex.h"
#include "pictor/faces/face_module_data.h"

namespace kelvra_editing_mobile {

// Logs and keeps the stored looks unless every table is interleaved RGB. A refused vector is freed
// here, which is all that a caller could do with it.
bool SetLooks(std::unique_ptr<LookDefinitions> looks);

void SetFaceModuleData(std::unique_ptr<pictor::FaceModuleData> module_data);
void SetAwbModel(std::vector<float> model);

// From now on, images get the advanced sliders and edit lists of the second generation.
void EnableV2();
bool IsV2Enabled();

// Keeps the assets from changing during its lifetime. Make it before taking any other lock.
class SharedAssetsReader {
 public:
  SharedAssetsReader();

  // Null or empty until they are set.
  const LookDefinitions* looks() const;
  const pictor::FaceModuleData* face_module_data() const;
  const std::vector<float>& awb_model() const;

 private:
  ReaderMutexLock lock_;
};

}  // namespace kelvra_editing_mobile
