#include "pictor/faces/face_detection_core.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iterator>

#include "base/logging.h"
#include "base/numeric.h"
#include "pictor/face_toolkit/vtk/dcr.h"
#include "pictor/face_toolkit/vtk/module.h"

#undef LOG_SOURCE
#define LOG_SOURCE "mobile/editing/face_detection/face_detection_core"

namespace pictor {
namespace {

using Landmark = CompactFaceParams::Landmark;
using ExtendedLandmark = CompactFaceParams::ExtendedLandmark;

constexpr int32_t kStandardLandmarks[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45};
constexpr int32_t kExtendedLandmarks[] = {43,  44,  200, 220, 221, 222, 223, 224, 225, 226,
                                          227, 300, 302, 240, 241, 312, 314, 315, 316};

// How far the sides of the landmark box lie from the face centre, in face sizes.
constexpr float kBoxTop = 2.2f;
constexpr float kBoxBelow = 1.66f;

// A face in the units in which its eye centres lie at x = -1 and 1; y points down, z away. All
// its values are floats, the centre's 1.6 too, and the fit widens them as they are.
struct ModelPoint {
  int32_t id;
  float x, y, z;
};
struct ReferenceFaceModel {
  ModelPoint points[17];
  float scale;      // the eye distance
  float centre[3];  // the point about which the face box is laid
};
constexpr ReferenceFaceModel kReferenceFaceModel = {
    {
        {0, -1.0000f, -0.9704f, -0.1984f},
        {1, 1.0000f, -0.9704f, -0.1984f},
        {2, -1.6557f, -1.4325f, -0.0306f},
        {3, -0.5152f, -1.4235f, -0.6225f},
        {4, 0.5152f, -1.4235f, -0.6225f},
        {5, 1.6557f, -1.4325f, -0.0306f},
        {6, 0, -1.0404f, -0.6474f},
        {9, 0, 0.1801f, -1.2607f},
        {10, 0, 0.9730f, -0.7560f},
        {11, 0, 1.5332f, -0.6056f},
        {12, -0.7750f, 1.2143f, -0.2015f},
        {13, 0.7750f, 1.2143f, -0.2015f},
        {45, 0, 1.2112f, -0.5823f},
        {240, -2.2349f, 0.0892f, 2.2298f},
        {241, 2.2336f, 0.0892f, 2.2298f},
        {304, -1.0000f, -0.9704f, -0.1984f},
        {305, 1.0000f, -0.9704f, -0.1984f},
    },
    2.0f,
    {0, 0, 1.6f},
};

// Rounds half away from zero, once, at the precision the value was computed in. A point far
// outside the picture (a landmarker gone astray) is held at the int32 limit and NaN gives 0,
// where a plain cast would be undefined.
template <typename Real>
int32_t Rounded(Real value) {
  return base::SaturatingCast<int32_t>(std::round(value));
}

// Into 0 .. limit - 1; a side of no pixels gives 0 rather than a range whose ends are reversed.
int32_t Clamped(float value, int limit) {
  return std::clamp(Rounded(value), 0, std::max(0, limit - 1));
}

template <typename Real>
void SetPoint(Real x, Real y, CompactFaceParams::Point* point) {
  point->set_x(Rounded(x));
  point->set_y(Rounded(y));
}

void SetPoint3(float x, float y, float z, CompactFaceParams::Point3f* point) {
  point->set_x(x);
  point->set_y(y);
  point->set_z(z);
}

std::unique_ptr<vtk_GeneralModule> Loaded(const FaceModuleData::File& file) {
  if (file.empty()) return nullptr;
  auto module = std::make_unique<vtk_GeneralModule>();
  module->read(file.data(), static_cast<uint32_t>(file.size()));
  return module;
}

// The score that each classifier writes, and where.
struct Classifier {
  const char* name;
  bool age;  // the age rather than the confidence
  void (CompactFaceParams::*set)(float);
};
constexpr Classifier kClassifiers[] = {
    {"age", true, &CompactFaceParams::set_age},
    {"female", false, &CompactFaceParams::set_female},
    {"joy", false, &CompactFaceParams::set_joy},
    {"sorrow", false, &CompactFaceParams::set_sorrow},
    {"anger", false, &CompactFaceParams::set_anger},
    {"surprise", false, &CompactFaceParams::set_surprise},
    {"glasses", false, &CompactFaceParams::set_glasses},
    {"dark_glasses", false, &CompactFaceParams::set_dark_glasses},
    {"eyes_closed", false, &CompactFaceParams::set_eyes_closed},
    {"mouth_open", false, &CompactFaceParams::set_mouth_open},
    {"beard", false, &CompactFaceParams::set_beard},
    {"quality", false, &CompactFaceParams::set_quality},
    {"frontal_gaze", false, &CompactFaceParams::set_frontal_gaze},
    {"under_exposed", false, &CompactFaceParams::set_under_exposed},
    {"blurred", false, &CompactFaceParams::set_blurred},
    {"headwear", false, &CompactFaceParams::set_headwear},
    {"long_hair", false, &CompactFaceParams::set_long_hair},
    {"non_human", false, &CompactFaceParams::set_non_human},
};

const Classifier* FindClassifier(const std::string& name) {
  for (const Classifier& classifier : kClassifiers) {
    if (name == classifier.name) return &classifier;
  }
  return nullptr;
}

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

// The inverse from the adjugate; false when the matrix is singular. Coplanar model points give a
// determinant of rounding noise rather than exactly 0, whose inverse would turn the noise into a
// box of any size, so a determinant below 1e-12 counts as singular too.
bool Inverted(const Mat3& m, Mat3* inverse) {
  const auto cofactor = [&m](int r, int c) {
    const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
    return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
  };
  const double det = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) (*inverse)[r][c] = cofactor(c, r) / det;
  }
  return true;
}

// Runs `action`, which answers whether it succeeded. No exception may leave the detector: its
// callers run it on worker threads and below JNI, where an exception would end the process. A
// damaged module fails with the toolkit's error, and one whose sizes ask for more than the
// library can give with the library's own; either is logged and answered with false.
template <typename Action>
bool Contained(Action&& action) {
  try {
    return action();
  } catch (const vtk_Error& error) {
    LOG(ERROR) << "FaceDetector: " << error.text();
  } catch (const std::exception& error) {
    LOG(ERROR) << "FaceDetector: " << error.what();
  } catch (...) {
    LOG(ERROR) << "FaceDetector: unknown failure";
  }
  return false;
}

}  // namespace

FaceDetector::FaceDetector() = default;
FaceDetector::~FaceDetector() = default;

void FaceDetector::Init(const FaceModuleData& module_data, const FaceDetectorSettings& settings) {
  vtk_initLib();
  initialized_ = false;
  // Tracking and the relator are forgotten here already, not only once a finder has loaded: a
  // detector whose finder fails to load answers nothing, so no caller can tell.
  tracking_ = false;
  settings_ = settings;
  dcr_ = std::make_unique<vtk_DCR>();
  finder_.reset();
  landmarker_.reset();
  converter_.reset();
  relator_.reset();
  classifiers_.clear();
  // A damaged module file must not end the process; the detector stays unusable.
  initialized_ = Contained([&] {
    finder_ = Loaded(module_data.finder);
    if (finder_ == nullptr) {
      LOG(ERROR) << "Face detection not possible due to missing face module.";
      return false;
    }
    LoadModules(module_data);
    ConfigureFinder();
    return true;
  });
}

void FaceDetector::LoadModules(const FaceModuleData& module_data) {
  landmarker_ = Loaded(module_data.landmarker);
  converter_ = Loaded(module_data.converter);
  if (!module_data.relator.empty()) {
    relator_ = std::make_unique<vtk_Relator>();
    relator_->read(module_data.relator.data(), static_cast<uint32_t>(module_data.relator.size()));
  }
  for (size_t i = 0; i < module_data.classifiers.size(); ++i) {
    classifiers_[FaceModuleData::kClassifierNames[i]] = Loaded(module_data.classifiers[i]);
  }
}

void FaceDetector::ConfigureFinder() {
  if (finder_->canExecute("set range")) {
    const float range[2] = {settings_.min_face_size,
                            std::max(settings_.min_face_size, settings_.max_face_size)};
    finder_->execute("set range", range);
  }
  if (finder_->canExecute("set roll")) finder_->execute("set roll", &settings_.roll);
  tracking_ = finder_->canExecute("set quality") && finder_->canExecute("set smoothness");
  if (tracking_) {
    finder_->execute("set quality", &settings_.quality);
    finder_->execute("set smoothness", &settings_.smoothness);
  }
}

bool FaceDetector::Detect(const uint8_t* rgb, int width, int height, int64_t time,
                          std::vector<CompactFaceParams>* faces, std::vector<int32_t>* track_ids,
                          std::vector<Template>* templates) {
  // A module that fails on this picture, or a result that lacks an item.
  return Contained(
      [&] { return DetectFaces(rgb, width, height, time, faces, track_ids, templates); });
}

bool FaceDetector::DetectFaces(const uint8_t* rgb, int width, int height, int64_t time,
                               std::vector<CompactFaceParams>* faces,
                               std::vector<int32_t>* track_ids, std::vector<Template>* templates) {
  if (!initialized_) {
    LOG(ERROR) << "FaceDetector not initialized. Cannot detect or track faces.";
    return false;
  }
  faces->clear();
  if (track_ids != nullptr) track_ids->clear();
  if (templates != nullptr) templates->clear();
  if (templates != nullptr && converter_ == nullptr) {
    LOG(ERROR) << "Converter module not initialized but templates requested.";
    return false;
  }

  dcr_->putImage(rgb, width, height, vtk_RGB_BYTE);
  dcr_->setAcquisitionTime(time);
  finder_->in(*dcr_);
  // The finder hands out one face per call and ends with one that is not approved.
  for (*dcr_ = finder_->out(); dcr_->approved(); *dcr_ = finder_->out()) {
    if (dcr_->confidence() < settings_.min_face_confidence) continue;
    CompactFaceParams face;
    float x_min, y_min, x_max, y_max;
    dcr_->boundingBox(x_min, y_min, x_max, y_max);
    auto* box = face.mutable_detection_bounding_box();
    box->mutable_top_left()->set_x(Clamped(x_min, width));
    box->mutable_top_left()->set_y(Clamped(y_min, height));
    box->mutable_bottom_right()->set_x(Clamped(x_max, width));
    box->mutable_bottom_right()->set_y(Clamped(y_max, height));
    face.set_detection_confidence(dcr_->confidence());

    if (landmarker_ != nullptr) AddLandmarks(&face);
    float tilt, pan, roll;
    if (dcr_->getPoseAngles(&tilt, &pan, &roll)) {
      face.set_roll_angle(roll);
      face.set_pan_angle(pan);
      face.set_tilt_angle(tilt);
    } else {
      LOG(ERROR) << "FaceDetector: getPoseAngles() failed.";
    }
    if (!RunClassifiers(&face)) {
      LOG(ERROR) << "Failure when running classifiers.";
      return false;
    }
    if (templates != nullptr) {
      converter_->in(*dcr_);
      *dcr_ = converter_->out();
      if (!dcr_->approved()) {
        LOG(ERROR) << "Failed to get template for this face. Skipping face.";
        continue;
      }
      Template bytes(dcr_->templateSize());
      dcr_->getTemplate(bytes.data(), static_cast<uint32_t>(bytes.size()));
      templates->push_back(std::move(bytes));
    }
    if (track_ids != nullptr) track_ids->push_back(tracking_ ? dcr_->trackID() : -1);
    face.set_image_width(width);
    face.set_image_height(height);
    faces->push_back(std::move(face));
  }
  return true;
}

void FaceDetector::AddLandmarks(CompactFaceParams* face) {
  landmarker_->in(*dcr_);
  *dcr_ = landmarker_->out();
  // Only a confidence of at least the threshold counts, so a NaN on either side uses nothing.
  if (!dcr_->approved() || !(dcr_->confidence() >= settings_.min_landmark_confidence)) return;

  LandmarkPoints standard;
  for (const int32_t id : kStandardLandmarks) {
    float x, y, z;
    if (!dcr_->getNodePosition(id, &x, &y, &z)) continue;
    Landmark* landmark = face->add_landmarks();
    landmark->set_type(static_cast<Landmark::Type>(id));
    SetPoint(x, y, landmark->mutable_position());
    if (settings_.landmarks_3d) SetPoint3(x, y, z, landmark->mutable_position_3d());
    standard[id] = {x, y, 0};
  }
  for (const int32_t id : kExtendedLandmarks) {
    float x, y, z;
    if (!dcr_->getNodePosition(id, &x, &y, &z)) continue;
    ExtendedLandmark* landmark = face->add_extended_landmarks();
    landmark->set_type(static_cast<ExtendedLandmark::Type>(id));
    SetPoint(x, y, landmark->mutable_position());
    if (settings_.landmarks_3d) SetPoint3(x, y, z, landmark->mutable_position_3d());
  }
  face->set_landmark_confidence(dcr_->confidence());

  LandmarkPoints fitted;
  if (settings_.face_box_from_all_nodes) {
    for (int32_t i = 0; i < dcr_->numberOfNodes(); ++i) {
      fitted[dcr_->nodeID(i)] = {dcr_->nodeXPosition(i), dcr_->nodeYPosition(i), 0};
    }
  } else {
    fitted = standard;
  }
  if (!FaceBoxFromLandmarks(fitted, kBoxTop, kBoxBelow, kBoxBelow, kBoxBelow,
                            face->mutable_bounding_box())) {
    *face->mutable_bounding_box() = face->detection_bounding_box();
  }
}

bool FaceDetector::RunClassifiers(CompactFaceParams* face) {
  // Each classifier works on the carrier that the one before left, in name order.
  for (const auto& [name, module] : classifiers_) {
    if (module == nullptr) continue;
    const Classifier* classifier = FindClassifier(name);
    if (classifier == nullptr) {
      LOG(ERROR) << "Unknown classifier: " << name;
      return false;
    }
    module->in(*dcr_);
    *dcr_ = module->out();
    if (!dcr_->approved()) continue;
    (face->*classifier->set)(classifier->age ? dcr_->age() : dcr_->confidence());
  }
  return true;
}

bool FaceBoxFromLandmarks(const LandmarkPoints& points, float top, float bottom, float left,
                          float right, CompactFaceParams::BoundingBox* box) {
  std::vector<std::pair<Vec3, Vec3>> pairs;  // model point, picture point
  for (const ModelPoint& model : kReferenceFaceModel.points) {
    const auto found = points.find(model.id);
    if (found == points.end()) continue;
    pairs.push_back({{model.x, model.y, model.z}, {found->second.x, found->second.y, 0}});
  }
  if (pairs.size() < 3) return false;

  Vec3 model_mean{}, picture_mean{};
  for (const auto& [m, o] : pairs) {
    for (int i = 0; i < 3; ++i) {
      model_mean[i] += m[i];
      picture_mean[i] += o[i];
    }
  }
  const double share = 1.0 / static_cast<double>(pairs.size());
  for (int i = 0; i < 3; ++i) {
    model_mean[i] *= share;
    picture_mean[i] *= share;
  }
  // The least-squares linear map from centred model points to centred picture points:
  // M = S^-1 C with the scatter S of the model and the cross scatter C.
  Mat3 scatter{}, cross{};
  for (const auto& [m, o] : pairs) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        scatter[r][c] += (m[r] - model_mean[r]) * (m[c] - model_mean[c]);
        cross[r][c] += (m[r] - model_mean[r]) * (o[c] - picture_mean[c]);
      }
    }
  }
  Mat3 inverse;
  if (!Inverted(scatter, &inverse)) return false;
  Mat3 map{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) map[r][c] += inverse[r][k] * cross[k][c];
    }
  }

  // Centre c = o_mean + M^T (p - m_mean); size from the picture's response to the model axes.
  Vec3 centre = picture_mean;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      centre[c] += map[r][c] * (kReferenceFaceModel.centre[r] - model_mean[r]);
    }
  }
  const auto column_length = [&map](int c) {
    return std::sqrt(map[0][c] * map[0][c] + map[1][c] * map[1][c] + map[2][c] * map[2][c]);
  };
  const double size = kReferenceFaceModel.scale * 0.5 * (column_length(0) + column_length(1));
  const double corners[4] = {centre[0] - left * size, centre[1] - top * size,
                             centre[0] + right * size, centre[1] + bottom * size};
  for (const double corner : corners) {
    if (!std::isfinite(corner)) return false;
  }
  // Each corner is rounded from its double: going through float first would round it twice, and
  // a corner just below a half would land on the integer above it.
  SetPoint(corners[0], corners[1], box->mutable_top_left());
  SetPoint(corners[2], corners[3], box->mutable_bottom_right());
  return true;
}

}  // namespace pictor
