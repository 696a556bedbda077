// The text of the vtk_Error that an action throws.
#pragma once

#include <string>

#include "pictor/face_toolkit/vtk/error.h"

namespace pictor {

// The text of the vtk_Error that the action throws, or "no error".
template <class Action>
std::string VtkErrorOf(Action&& action) {
  try {
    action();
  } catch (const vtk_Error& error) {
    return error.text();
  }
  return "no error";
}

}  // namespace pictor
