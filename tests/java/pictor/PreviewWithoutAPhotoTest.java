package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.RectF;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import org.junit.jupiter.api.Test;

/** Until the preview has a photo, the crop tool has no answers; in a process of its own. */
class PreviewWithoutAPhotoTest extends EditorTestBase {
  @Test
  void theCropToolAnswersNothingBeforeThePreviewHasAPhoto() {
    NativeRenderer editor = open();
    PipelineParams params = new PipelineParams();
    assertNull(editor.getImageScreenRect(params));
    assertNull(editor.getUserFriendlyCropCoordinates(params));
    assertFalse(editor.isCropWidthConstrained(params, 0, 0, 1, 1));
    assertNull(editor.magicMove(params, 1, 15, 0, 0, 0, 0, 1, 1));
    assertNull(editor.magicPinch(params, 1, 0, 0, 1, 1));
    assertNull(editor.magicStraighten(params, 0.1f, 0));
    assertNull(editor.followCrop(params, 0.1f));
    RectF out = new RectF(0.1f, 0.2f, 0.3f, 0.4f);
    editor.changeToDesiredCropRect(0, 0, 1, 0, 0, 1, 1, out);
    assertArrayEquals(
        new float[] {0.1f, 0.2f, 0.3f, 0.4f},
        new float[] {out.left, out.top, out.right, out.bottom});
    assertTrue(log.contains("magicMove: there is no input image yet."));
    assertTrue(log.contains("changeToDesiredCropRect: there is no input image yet."));
  }
}
