// Parameter settings that between them take every road through the solver.
#pragma once

#include <vector>

#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization::trelp {

struct NamedSetting {
  const char* name;
  TrelpParameters parameters;
};

std::vector<NamedSetting> AllSettings();

// What the stabiliser solves its camera paths with.
TrelpParameters CameraPathSetting();

}  // namespace optimization::trelp
