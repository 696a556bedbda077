package pictor;

import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.content.res.AssetManager;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.EditProcessorInitializationResult;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** The process's first image loads the assets, so this has a test class of its own. */
class SlowGetAssetsTest extends EditorTestBase {
  @Test
  void aSlowGetAssetsKeepsNoOtherEditorWaiting() throws Exception {
    CountDownLatch asked = new CountDownLatch(1);
    CountDownLatch answer = new CountDownLatch(1);
    Context slow =
        new Context(context.getAssets(), context.getResources()) {
          @Override
          public AssetManager getAssets() {
            asked.countDown();
            try {
              answer.await();
            } catch (InterruptedException e) {
              Thread.currentThread().interrupt();
            }
            return super.getAssets();
          }
        };
    NativeRenderer first = newEditor();
    FutureTask<EditProcessorInitializationResult> waiting =
        new FutureTask<>(() -> first.initializeImage(slow, photo));
    new Thread(waiting).start();
    assertTrue(asked.await(30, TimeUnit.SECONDS));
    try {
      NativeRenderer other = newEditor();
      assertTrue(finishesWithin(30, () -> other.initializeImage(context, photo)).jniInitializationSuccess);
      assertTrue(other.computeEditingData(true));
      assertNotNull(other.getLooks(16));
    } finally {
      answer.countDown();
    }
    assertTrue(waiting.get(30, TimeUnit.SECONDS).jniInitializationSuccess);
    assertTrue(first.computeEditingData(true));
  }
}
