#include "samples/pictor/faces/trained_cascade.h"

#include <opencv2/core.hpp>
#include <stdexcept>

namespace samples {
namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": " + why);
}

std::vector<CascadeRect> ReadRects(const cv::FileNode& feature, const TrainedCascade& cascade,
                                   const std::string& path) {
  if (!feature["tilted"].empty() && static_cast<int>(feature["tilted"]) != 0) {
    Refuse(path, "a tilted feature has no upright rectangles");
  }
  std::vector<CascadeRect> rects;
  for (const cv::FileNode& entry : feature["rects"]) {
    // Each rectangle is "x y width height weight".
    std::vector<float> numbers;
    entry >> numbers;
    if (numbers.size() != 5) Refuse(path, "a rectangle needs five numbers");
    const CascadeRect rect{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                           static_cast<int>(numbers[2]), static_cast<int>(numbers[3]), numbers[4]};
    if (rect.x < 0 || rect.y < 0 || rect.width <= 0 || rect.height <= 0 ||
        rect.x + rect.width > cascade.width || rect.y + rect.height > cascade.height) {
      Refuse(path, "a rectangle leaves the window");
    }
    rects.push_back(rect);
  }
  if (rects.empty()) Refuse(path, "a feature without rectangles");
  return rects;
}

}  // namespace

TrainedCascade ReadTrainedCascade(const std::string& path) {
  cv::FileStorage file;
  try {
    file.open(path, cv::FileStorage::READ);
  } catch (const cv::Exception& error) {
    Refuse(path, error.what());
  }
  if (!file.isOpened()) Refuse(path, "cannot be read");
  const cv::FileNode root = file["cascade"];
  if (root.empty() || static_cast<std::string>(root["featureType"]) != "HAAR") {
    Refuse(path, "not a cascade of rectangle features");
  }
  TrainedCascade cascade;
  cascade.width = static_cast<int>(root["width"]);
  cascade.height = static_cast<int>(root["height"]);
  if (cascade.width <= 0 || cascade.height <= 0) Refuse(path, "no window size");

  const cv::FileNode features = root["features"];
  for (const cv::FileNode& stageNode : root["stages"]) {
    CascadeStage stage;
    stage.threshold = static_cast<float>(stageNode["stageThreshold"]);
    for (const cv::FileNode& weak : stageNode["weakClassifiers"]) {
      // A stump is the node "left right feature threshold" with two leaves, 0 and -1.
      std::vector<float> node, leaves;
      weak["internalNodes"] >> node;
      weak["leafValues"] >> leaves;
      if (node.size() != 4 || leaves.size() != 2 || node[0] != 0 || node[1] != -1) {
        Refuse(path, "a weak classifier is not a stump");
      }
      const auto index = static_cast<int>(node[2]);
      if (index < 0 || static_cast<size_t>(index) >= features.size()) {
        Refuse(path, "a stump names a missing feature");
      }
      stage.stumps.push_back(
          {ReadRects(features[index], cascade, path), node[3], leaves[0], leaves[1]});
    }
    if (stage.stumps.empty()) Refuse(path, "an empty stage");
    cascade.stages.push_back(std::move(stage));
  }
  if (cascade.stages.empty()) Refuse(path, "no stages");
  return cascade;
}

}  // namespace samples
