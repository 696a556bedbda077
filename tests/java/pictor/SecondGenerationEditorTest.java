package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.velmor.android.apps.quillmark.core.EditSession;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import org.junit.jupiter.api.Test;

/** The generation is chosen once for a process, so the second has a test class of its own. */
class SecondGenerationEditorTest extends EditorTestBase {
  static {
    EditSession.setV2Enabled(true);
  }

  @Test
  void theAdvancedSlidersRenderAndReopenAsTheSameBitmap() {
    NativeRenderer editor = open();
    PipelineParams params = editor.getAdvancedParams(0.4f, 0.3f);
    assertEquals(0.3f, params.saturation);
    assertTrue(params.exposure > 0);
    params.temperature = 0.2f;
    assertFalse(photo.sameAs(editor.computeResultImage(params, false)));
    assertEquals(0.2f, assertReopensTheSame(editor, params).temperature);
  }

  @Test
  void theDarkestLightIsSavedWithAnExposureThatTheListHolds() {
    NativeRenderer editor = open();
    PipelineParams params = editor.getAdvancedParams(-1, 0);
    assertTrue(params.exposure < -2, "exposure " + params.exposure);
    assertNotNull(editor.computeResultImage(params, false));
    PipelineParams reopened = open(editor.getEditListBytes()).getPipelineParams();
    assertEquals(-1, reopened.lightStrength);
    assertEquals(-2, reopened.exposure);
  }
}
