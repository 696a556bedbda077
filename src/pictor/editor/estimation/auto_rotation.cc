#include "pictor/editor/estimation/auto_rotation.h"

#include <algorithm>
#include <array>

#include "base/numeric.h"

namespace kelvra_editing_mobile {
namespace {

constexpr float kMinVotingConfidence = 0.6f;

int NearestQuarterTurns(float degrees) {
  if (degrees < 0) degrees += 360;
  return (base::SaturatingCast<int>(degrees / 90 + 0.5f) % 4 + 4) % 4;
}

}  // namespace

bool ComputeAutoRotation(const pictor::FaceList& faces, int* rotation_degrees) {
  std::array<int, 4> votes = {};
  for (const pictor::CompactFaceParams& face : faces) {
    if (face.has_roll_angle() && face.detection_confidence() > kMinVotingConfidence) {
      ++votes[NearestQuarterTurns(face.roll_angle())];
    }
  }
  const auto winner = std::max_element(votes.begin(), votes.end());
  const auto is_contender = [&](int count) { return count > *winner / 2; };
  const bool clear_majority = std::count_if(votes.begin(), votes.end(), is_contender) == 1;
  *rotation_degrees = clear_majority ? (4 - static_cast<int>(winner - votes.begin())) % 4 * 90 : 0;
  return true;
}

}  // namespace kelvra_editing_mobile
