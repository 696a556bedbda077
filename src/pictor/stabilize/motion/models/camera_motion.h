// Operations on whole CameraMotion records.
#pragma once

#include <string>
#include <vector>

#include "pictor/stabilize/motion/models/motion_models.h"
#include "pictor/stabilize/schemas/camera_motion.pb.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

inline bool HasFlag(const CameraMotion& motion, CameraMotion::Flags flag) {
  return (motion.flags() & flag) != 0;
}

inline void SetFlag(CameraMotion::Flags flag, CameraMotion* motion) {
  motion->set_flags(motion->flags() | flag);
}

// Each reads the motion as a model of one kind, from the next simpler kind if that one is absent.
void CameraMotionToTranslation(const CameraMotion& motion, TranslationModel* model);
void CameraMotionToLinearSimilarity(const CameraMotion& motion, LinearSimilarityModel* model);
void CameraMotionToAffine(const CameraMotion& motion, AffineModel* model);
void CameraMotionToHomography(const CameraMotion& motion, Homography* model);
void CameraMotionToMixtureHomography(const CameraMotion& motion, MixtureHomography* mixture);

// The motion of rhs followed by lhs, with the worse of their quality figures. Unequal frame sizes
// and similarities are fatal; mixtures are left out with an error line.
CameraMotion ComposeCameraMotions(const CameraMotion& lhs, const CameraMotion& rhs);

// A copy with every model inverted. A similarity is fatal; a mixture stays, with an error line.
CameraMotion InvertCameraMotion(const CameraMotion& motion);

// The first motion, with its translation, linear similarity and homography replaced by the inverse
// of the chain of all later motions: the motion that closes a loop. A model stays as it is unless
// all motions carry it and can be trusted with it. With fewer than two motions the result is empty,
// and with a mixture among the later ones it is the first motion; both log an error.
CameraMotion RefineCameraMotion(const std::vector<CameraMotion>& motions);

// Leaves in each feature the flow that its frame's camera motion does not explain.
void SubtractCameraMotionFromFeatures(const std::vector<CameraMotion>& camera_motions,
                                      std::vector<RegionFlowFeatureList*>* feature_lists);

// For example "SHOT_BOUNDARY|BLURRY_FRAME 0.50|".
std::string CameraMotionFlagsToString(const CameraMotion& motion);

// The share of the frame that the inliers cover: of the mixture, else of the homography, else 1.
float InlierCoverage(const CameraMotion& motion, bool homography_only);

// Copies the frame's size, time stamp, matched frame, blur score and share of rejected tracks.
void CopyFeatureListDataToCameraMotion(const RegionFlowFeatureList& list, CameraMotion* motion);

// The resets give up the models that cannot be trusted: those that the motion holds are derived
// anew from the given one, and the type says so. The model may be the motion's own.
void ResetToIdentity(CameraMotion* motion, bool consider_valid = false);
void ResetToTranslation(const TranslationModel& model, CameraMotion* motion);
void ResetToSimilarity(const LinearSimilarityModel& model, CameraMotion* motion);
void ResetToHomography(const Homography& model, bool set_type, CameraMotion* motion);

}  // namespace video::stabilization
