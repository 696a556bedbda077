#include "pictor/face_toolkit/vde/module_commands.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

struct Name {
  const char* text;
  vde_ModuleCommand command;
};

constexpr Name kCommands[] = {
    {"set range", vde_ModuleCommand::kRange},
    {"set scale range", vde_ModuleCommand::kRange},
    {"set roll", vde_ModuleCommand::kRoll},
    {"set roll range", vde_ModuleCommand::kRollRange},
    {"set pan range", vde_ModuleCommand::kPanRange},
    {"set tilt range", vde_ModuleCommand::kTiltRange},
    {"set region", vde_ModuleCommand::kRegion},
    {"set sensitivity", vde_ModuleCommand::kSensitivity},
    {"set max objects", vde_ModuleCommand::kMaxObjects},
    {"set smoothness", vde_ModuleCommand::kSmoothness},
    {"set quality", vde_ModuleCommand::kQuality},
};

// Argument blocks need not be aligned.
template <class T, int kCount>
void readBlock(const void* arguments, T (&values)[kCount]) {
  std::memcpy(values, arguments, sizeof values);
}

}  // namespace

vde_ModuleCommand vde_moduleCommand(const ebs_String& command) {
  for (const Name& name : kCommands) {
    if (command == name.text) return name.command;
  }
  return vde_ModuleCommand::kNone;
}

vde_Range vde_readRange(const void* arguments) {
  float values[2];
  readBlock(arguments, values);
  return {values[0], values[1] < values[0] ? values[0] : values[1]};
}

float vde_readValue(const void* arguments) {
  float values[1];
  readBlock(arguments, values);
  return values[0];
}

vde_Range vde_rollRange(float roll) { return {-roll, std::fabs(roll) + roll}; }

ets_IntRect vde_readRegion(const void* arguments, const char* signature) {
  int32_t values[4];
  readBlock(arguments, values);
  const int32_t xMin = values[0], yMin = values[1], xMax = values[2], yMax = values[3];
  if (xMin > xMax || yMin > yMax) {
    throw ert_Error("%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i",
                    signature, xMin, yMin, xMax, yMax);
  }
  return {xMin, yMin, xMax, yMax};
}

}  // namespace pictor
