// The public data carrier: the application puts a picture into it, hands it to the public modules
// and reads their results out, without touching the toolkit's own classes. A carrier belongs to
// one thread at a time. Every operation reports a failure as a vtk_Error.
#pragma once

#include <cstdint>
#include <memory>

#include "pictor/face_toolkit/vtk/error.h"

namespace pictor {

class epi_CommonDCR;

enum vtk_ImageType : int32_t {
  vtk_MONO_BYTE = 1,  // one grey byte per pixel
  vtk_RGB_BYTE = 2,   // red, green and blue bytes
};

class vtk_DCR {
 public:
  vtk_DCR();
  // Shares the items of a toolkit carrier (an epi_CommonDCR).
  explicit vtk_DCR(const void* carrier);
  virtual ~vtk_DCR();
  vtk_DCR(const vtk_DCR&) = delete;
  // Takes over the other carrier's items, shared.
  virtual vtk_DCR& operator=(const vtk_DCR& other);
  virtual vtk_DCR& operator=(const void* carrier);

  // A new picture, rows without gaps; the results of the last one are forgotten. An RGB picture
  // is kept as luma and two colour-difference bytes per pixel.
  void putImage(const void* buffer, uint32_t width, uint32_t height, vtk_ImageType type);
  void setAcquisitionTime(int64_t time);

  bool approved() const;
  void approved(bool approved);
  float confidence() const;
  int32_t trackID() const;
  float age() const;
  void boundingBox(float& xMin, float& yMin, float& xMax, float& yMax) const;
  // False, writing nothing, when the carrier has no pose.
  bool getPoseAngles(float* tilt, float* pan, float* roll) const;

  // The landmarks, by position in the list: 0 without a graph.
  int32_t numberOfNodes() const;
  int32_t nodeID(int32_t index) const;
  float nodeXPosition(int32_t index) const;
  float nodeYPosition(int32_t index) const;
  // By node id; false when there is no such node. Null pointers are skipped.
  bool getNodePosition(int32_t nodeId, float* x, float* y, float* z) const;

  // The face template in bytes, and its export into the buffer; returns the words written.
  uint32_t templateSize() const;
  uint32_t getTemplate(void* buffer, uint32_t bufferSize) const;

  epi_CommonDCR& carrier() const { return *carrierE; }

 private:
  std::unique_ptr<epi_CommonDCR> carrierE;
};

}  // namespace pictor
