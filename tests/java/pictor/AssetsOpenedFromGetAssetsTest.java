package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.content.res.AssetManager;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.EditProcessorInitializationResult;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The process's first image loads the assets, so this has a test class of its own. */
class AssetsOpenedFromGetAssetsTest extends EditorTestBase {
  @Test
  void aContextWhoseGetAssetsOpensAnImageIsServed() throws Exception {
    NativeRenderer inner = newEditor();
    List<EditProcessorInitializationResult> innerResults = new ArrayList<>();
    Context opening =
        new Context(context.getAssets(), context.getResources()) {
          @Override
          public AssetManager getAssets() {
            innerResults.add(inner.initializeImage(context, photo));
            return super.getAssets();
          }
        };
    NativeRenderer outer = newEditor();
    assertTrue(finishesWithin(30, () -> outer.initializeImage(opening, photo)).jniInitializationSuccess);
    assertTrue(innerResults.get(0).jniInitializationSuccess);
    assertEquals(1, log.lines().stream().filter(line -> line.contains("Loading face detection")).count());
    for (NativeRenderer editor : List.of(inner, outer)) {
      assertTrue(editor.computeEditingData(true));
      assertNotNull(editor.getLooks(16));
    }
  }
}
