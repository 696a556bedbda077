package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import host.OffscreenSurface;
import java.util.List;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/**
 * An editor whose colour table cannot be made has its failure logged where the preview asks for
 * the table, and only there; in a process of its own, whose preview has no surface yet.
 */
class PreviewColourTableFailureTest extends EditorTestBase {
  @Test
  void aTableThatCannotBeMadeFailsOnlyWhereThePreviewAsksForIt() {
    try (OffscreenSurface surface = new OffscreenSurface(400, 400)) {
      PipelineParams brighter = new PipelineParams();
      brighter.lightStrength = 0.5f;

      NativeRenderer withoutAPhoto = newEditor();
      NativeRenderer failedToOpen = newEditor();
      failedToOpen.initializeEditList(EditorSamples.listWithoutFaces(), true);
      assertFalse(failedToOpen.initializeImage(context, null).jniInitializationSuccess);
      NativeRenderer[] unmade = {withoutAPhoto, failedToOpen};
      for (NativeRenderer editor : unmade) {
        support.HostLog calls = new support.HostLog();
        // Without a surface the parameters wait for one, and ask for no table.
        assertTrue(editor.setPipelineParams(brighter));
        assertEquals(List.of(), calls.lines());
      }
      assertTrue(withoutAPhoto.surfaceCreated(context) >= 2048);
      for (NativeRenderer editor : unmade) {
        support.HostLog calls = new support.HostLog();
        // An empty surface asks for none either.
        assertFalse(editor.surfaceChanged(0, 0));
        assertEquals(1, calls.lines().size(), calls.lines().toString());
        assertTrue(calls.contains("GPURenderer: a surface of 0 x 0 is empty"));
        // A surface that is drawn on asks for the table, which fails in the log once.
        support.HostLog drawn = new support.HostLog();
        assertFalse(editor.surfaceChanged(400, 400));
        assertEquals(1, failedTables(drawn), drawn.lines().toString());
      }
    }
  }

  private static long failedTables(support.HostLog calls) {
    return calls.lines().stream().filter(line -> line.contains("called on invalid data")).count();
  }
}
