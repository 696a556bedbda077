// The module that runs a face tracker in a chain: one carrier per followed face, with the face
// graph, its box, the track id, the pose and the confidence (conf + 1) / 2. Its commands are those
// of the detector module (module_commands.h) less "set max objects", plus "set smoothness" and
// "set quality"; each has an allow flag but "set range".
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vde/tracking.h"

namespace pictor {

class vde_TrackerModule : public epi_Module {
  EBS_CLASS(vde_TrackerModule, epi_Module);

 public:
  vde_TrackerModule() = default;

  void resolveFileRefs() override;
  void releaseBuffers() override;

  void inProcess() const override;
  void outProcess() const override;

  using epi_Module::execute;
  const void* execute(const ebs_String& command, const void* arguments) override;
  bool canExecute(const ebs_String& command) const override;

  ebs_ObjectRef trackerE;     // a vde_Tracker
  ebs_ObjectRef sharedDataE;  // handed to the tracker after reading and copying
  bool passColorImageE = false;
  bool allowRegionChangeE = false;
  bool allowRollChangeE = false;
  bool allowPanChangeE = false;
  bool allowTiltChangeE = false;
  bool allowSensitivityChangeE = false;
  bool allowSmoothnessChangeE = false;
  bool allowQualityChangeE = false;
  vde_BoxParam boxParamE;

 private:
  // The attached tracker; a missing one or one of another class is thrown under `signature`.
  vde_Tracker& tracker(const char* signature) const;
  void attachSharedData();

  mutable vde_TrackInfoArr tracksE;
  mutable int32_t cursorE = 0;
  mutable ebs_ObjectSet savedItemsE;
};

}  // namespace pictor
