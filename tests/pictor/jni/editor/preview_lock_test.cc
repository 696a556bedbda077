#include "pictor/jni/editor/preview_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/android/host_log.h"
#include "platform/gl/offscreen_surface.h"
#include "tests/support/editor/editor_fixtures.h"

namespace kelvra_editing_mobile {
namespace {

// Another thread holds the preview until let go.
class PreviewHolder {
 public:
  PreviewHolder()
      : thread_([this] {
          const HeldPreview preview;
          std::unique_lock<std::mutex> lock(mutex_);
          held_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return let_go_; });
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  ~PreviewHolder() {
    LetGo();
    thread_.join();
  }

  void LetGo() {
    const std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool let_go_ = false;
  std::thread thread_;
};

// The colour table is made on the worker pool, where a thread that waits for its own tasks may
// run another photo's: so the GL thread has it made before it holds the preview, and it is there
// while another thread still holds the preview.
TEST(HeldPreviewTest, TheColourTableIsMadeBeforeThePreviewIsHeld) {
  InstallSampleAssets();
  const host::OffscreenSurface surface(64, 64);
  ASSERT_TRUE(surface.ok());
  EditProcessor processor;
  ASSERT_TRUE(OpenPhoto(&processor, samples::LandscapePhoto(120, 80)));
  PipelineParams brighter;
  brighter.lightStrength = 0.5f;
  for (const bool with_next : {true, false}) {
    const PipelineParams wanted = with_next ? brighter : PipelineParams();
    ASSERT_FALSE(processor.HasPreparedColorLightLUTs(wanted));
    bool made_while_held = false;
    {
      PreviewHolder holder;
      std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!made_while_held && std::chrono::steady_clock::now() < end) {
          made_while_held = processor.HasPreparedColorLightLUTs(wanted);
          std::this_thread::yield();
        }
        holder.LetGo();
      });
      { const HeldPreview preview(processor, with_next ? &brighter : nullptr); }
      watcher.join();
    }
    EXPECT_TRUE(made_while_held) << "with the next parameters: " << with_next;
  }
}

// A processor whose table cannot be made has nothing made ahead, so that its failure is logged
// only where the renderer asks for the table, as it is unprepared: once for each time it asks.
TEST(HeldPreviewTest, ATableThatCannotBeMadeFailsOnlyWhereItIsAskedFor) {
  InstallSampleAssets();
  const host::OffscreenSurface surface(64, 64);
  ASSERT_TRUE(surface.ok());
  const host::LogCapture log;
  const auto failures = [&] {
    const std::vector<host::LogEntry> entries = log.entries();
    return std::count_if(entries.begin(), entries.end(), [](const host::LogEntry& entry) {
      return entry.text.find("called on invalid data") != std::string::npos;
    });
  };
  PipelineParams brighter;
  brighter.lightStrength = 0.5f;
  EditProcessor without_photo;
  { const HeldPreview preview(without_photo, &brighter); }
  { const HeldPreview preview(without_photo); }
  EXPECT_EQ(failures(), 0);
  EXPECT_FALSE(without_photo.HasPreparedColorLightLUTs(brighter));
  EditProcessor::Image table;
  EXPECT_FALSE(without_photo.GetColorLightLUTs(brighter, &table));
  EXPECT_EQ(failures(), 1);

  // So is that of a photo that failed to open.
  EditProcessor failed;
  EXPECT_FALSE(failed.InitializeImage(buffer_t{}));
  { const HeldPreview preview(failed, &brighter); }
  EXPECT_FALSE(failed.GetColorLightLUTs(brighter, &table));
  EXPECT_EQ(failures(), 2);
}

}  // namespace
}  // namespace kelvra_editing_mobile
