#include "pictor/export/collage/collage_creation.h"

#include "base/logging.h"
#include "base/thread_pool.h"
#include "pictor/export/collage/jpeg_memory.h"
#include "pictor/export/collage/layout_computation.h"
#include "pictor/export/xmp/xmp_packet.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/collage/collage_creation"

namespace kelvra_editing_collage {
namespace {

constexpr int kDrawingThreads = 4;

void DrawPhotos(const std::vector<PhotoPlacement>& placements, CollageClient* client,
                OutputImage* canvas) {
  base::ThreadPool pool(kDrawingThreads);
  pool.StartWorkers();
  for (int i = 0; i < placements.size(); ++i) {
    pool.AddTask([&, i] {
      client->DrawPhoto(i, placements[i].source, TargetRectangle(placements[i]), canvas);
    });
  }
  pool.JoinAll();
}

}  // namespace

void CreateCollage(std::string* output, const CollagePhotos& photos, CollageClient* client) {
  CHECK(client);
  output->clear();

  std::vector<PhotoPlacement> placements;
  if (!MixLayoutComputation(photos, client->OutputWidth(), client->OutputHeight(), &placements)) {
    return client->SetError("Fail to compute the layout.");
  }
  OutputImage* canvas = client->CreateOutputImage(client->OutputWidth(), client->OutputHeight());
  if (canvas == nullptr) return client->SetError("Client fails to create an output image.");

  DrawPhotos(placements, client, canvas);
  if (!WriteCollageJpegWithXmp(client->OutputPixels(canvas), client->OutputWidth(),
                               client->OutputHeight(), output)) {
    client->SetError("Fail to serialize xmp data");
  }
}

bool WriteCollageJpegWithXmp(const uint8_t* pixels, int width, int height, std::string* output) {
  std::string packet;
  if (!pictor::CreateXmpPacket(pictor::kCreationsNamespace, pictor::kCreationsPrefix,
                               {{"Type", "VashKelvraCollage"}}, &packet)) {
    return false;
  }
  JpegCompressParams params = {pixels, width, height, /*stride=*/4 * width};
  params.xmp_data = packet;
  // A compression that failed fails the collage: its empty file, handed back as the collage's
  // bytes, would report the failure as a success.
  if (CompressJpegToMemory(params, output)) return true;
  LOG(ERROR) << "Failed to compress a collage of " << width << " x " << height << " pixels";
  return false;
}

}  // namespace kelvra_editing_collage
