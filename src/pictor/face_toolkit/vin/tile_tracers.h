// Tracers for scanning many candidate positions of one image. A tile network runs once per tile
// of a regular grid and its results lie side by side in a tile map; a way point is judged by a
// merge network over the 2 x 2 block of tile results around it. initTiling builds the map once
// per image, so the tile network's work is shared by all way points in the same tiles; with
// optimized tiling off, the 8-bit tracers compute the four tiles of each way point afresh, which
// gives the same result at way points on tile corners.
//
// vin_TileMergeScanTracer: float networks held in the file, always tiled; activity from one
// merge output element. vin_TileMergeScanInt8Tracer: the same with 8-bit networks, held or named
// in a shared set. vin_HmsTileMergeScanInt8Tracer: 8-bit, the merge output read as row profiles
// that move the way point (rows x, y, l scale, roll, pan, tilt).
//
// The tiling belongs to the last initTiling; reading or assigning a tracer keeps it.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/vin/tracer_parts.h"
#include "pictor/face_toolkit/vlf/tracer.h"

namespace pictor {

// What the three share; Net is vin_Net or vin_Int8Net, Image its image.
template <class Net, class Image>
class vin_TmplTileMergeScanTracer : public vlf_Tracer {
 public:
  // Runs the tile network over (xSteps + 1) x (ySteps + 1) adjacent tiles from (x0, y0) into
  // the tile map. Throws when a network is missing, the steps are not the tile network's front
  // size, the merge network does not read exactly 2 x 2 tile results, or a count is negative.
  // Does nothing with optimized tiling off.
  void initTiling(const eim_ByteImage& source, int32_t x0, int32_t y0, int32_t xStep, int32_t yStep,
                  int32_t xSteps, int32_t ySteps) override;

  void attachSharedData(ebs_Object& shared) override;
  void detachSharedData(ebs_Object& shared) override;

  vin_NetSlot tileNetE;
  vin_NetSlot mergeNetE;
  ebs_ObjectRef refGraphRefE;  // egp_SpatialGraph
  ebs_ObjectRef specsRefE;     // vlf_Specs
  float rejThrE = 0;
  bool optimizedTilingE = true;  // always on for float networks

 protected:
  vin_TmplTileMergeScanTracer() = default;

  // The merge network's output for the 2 x 2 block of tiles around the way point, from the tile
  // map or computed afresh. Scratch comes from the way point's pool.
  void mergeOutput(const eim_ByteImage& image, vlf_WayPoint& wayPoint, Image& output) const;

  void getReferenced(egp_SpatialGraph& graph) const;
  void getReferenced(vlf_Specs& specs) const;

  void resolve();

 private:
  const Net& tileNet(const char* signature) const;
  const Net& mergeNet(const char* signature) const;
  void checkMergeArea(const char* signature, const Net& tile, const Net& merge) const;
  // The tile network's result for the tile at (x, y) of the image, at rOff of `result`.
  void runTile(const Net& tile, const eim_ByteImage& image, int32_t x, int32_t y,
               const vin_Offset& rOff, Image& result, ebs_ObjectStack& stack) const;

  ets_Int2DVec originE;
  vin_ImageSize tileSizeE;
  Image tileMapE;
};

// Activity from the act index element of the (optionally mapped) merge output.
template <class Net, class Image>
class vin_TmplActivityTileTracer : public vin_TmplTileMergeScanTracer<Net, Image> {
 public:
  void getRefGraph(egp_SpatialGraph& graph) const override { this->getReferenced(graph); }
  void getSpecs(vlf_Specs& specs) const override { this->getReferenced(specs); }

  // Throws for a missing tiling or network and an act index outside the output.
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const override;

  ebs_ObjectRef vecMapE;  // ets_VectorMap applied to the merge output, optional
  int32_t actIndexE = -1;

 protected:
  vin_TmplActivityTileTracer() = default;
};

class vin_TileMergeScanTracer : public vin_TmplActivityTileTracer<vin_Net, vin_Image> {
  EBS_CLASS(vin_TileMergeScanTracer, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_TileMergeScanTracer() = default;

  // Float networks are held, not named.
  void attachSharedData(ebs_Object&) override {}
  void detachSharedData(ebs_Object&) override {}
};

class vin_TileMergeScanInt8Tracer : public vin_TmplActivityTileTracer<vin_Int8Net, vin_Int8Image> {
  EBS_CLASS(vin_TileMergeScanInt8Tracer, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_TileMergeScanInt8Tracer() = default;
};

class vin_HmsTileMergeScanInt8Tracer
    : public vin_TmplTileMergeScanTracer<vin_Int8Net, vin_Int8Image> {
  EBS_CLASS(vin_HmsTileMergeScanInt8Tracer, vlf_Tracer);

 public:
  EBS_ASSIGNS_THROUGH(vlf_Tracer);

  vin_HmsTileMergeScanInt8Tracer() = default;

  void getRefGraph(egp_SpatialGraph& graph) const override;
  void getSpecs(vlf_Specs& specs) const override;

  // Row c[0] moves x, c[1] y; c[2] becomes l scale, c[3] roll, c[4] pan, c[5] tilt, as far as
  // the output has rows.
  int32_t evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const override;

  float oneActE = 1.0f;  // stored only
  float zeroActE = 0.0f;
  float groundActE = 0.1f;
  float wpaSclE = 1.0f;
  ets_FloatVec diagE;
  ets_FloatVec offsE;
};

}  // namespace pictor
