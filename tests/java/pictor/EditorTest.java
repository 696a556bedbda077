package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import android.graphics.Point;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.EditProcessorInitializationResult;
import com.velmor.android.apps.quillmark.renderer.Look;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.lang.reflect.Field;
import java.util.HexFormat;
import java.util.List;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;

/** The first generation of the editor, from opening a photo to saving its edits. */
class EditorTest extends EditorTestBase {
  // A quarter turn, no faces, and the point (3, 4).
  private static final byte[] TURNED = HexFormat.of().parseHex("2001" + "2A080A001A0408031004");

  private static long pendingList(NativeRenderer editor) throws ReflectiveOperationException {
    Field handle = NativeRenderer.class.getDeclaredField("editListHandle");
    handle.setAccessible(true);
    return handle.getLong(editor);
  }

  @Test
  void neutralParametersReturnThePhoto() {
    assertTrue(photo.sameAs(open().computeResultImage(new PipelineParams(), false)));
    assertFalse(photo.isLocked());
  }

  @Test
  void savedEditsReopenAsTheSameBitmap() {
    NativeRenderer editor = open();
    PipelineParams params = editor.getAdjustmentsAutoParams(new PipelineParams());
    assertTrue(params.lightStrength > 0);
    assertEquals(params.lightStrength, assertReopensTheSame(editor, params).lightStrength);
  }

  @Test
  void everyFieldOfTheParametersCrossesBothWays() throws IllegalAccessException {
    // Distinct values that an edit may hold: the crop's sides come in the order left, top, right,
    // bottom, the straighten angle stays within an eighth of a turn, the vignette darkens, and the
    // look is one of those that the first photo loads.
    open();
    PipelineParams params = new PipelineParams();
    int value = 1;
    for (Field field : PipelineParams.class.getFields()) {
      Class<?> type = field.getType();
      ++value;
      if (type == boolean.class) {
        field.setBoolean(params, !field.getBoolean(params));
      } else if (type == int.class) {
        field.setInt(params, field.getName().equals("look") ? 1 : value);
      } else {
        field.setFloat(params, (field.getName().equals("vignetteStrength") ? -value : value) / 100f);
      }
    }
    NativeRenderer editor = newEditor();
    editor.setPipelineParams(params);
    PipelineParams back = editor.getPipelineParams();
    PipelineParams nativeDefaults = newEditor().getPipelineParams();
    for (Field field : PipelineParams.class.getFields()) {
      assertEquals(field.get(params), field.get(back), field.getName());
      assertEquals(field.get(new PipelineParams()), field.get(nativeDefaults), field.getName());
    }
  }

  @Test
  void withoutNonDestructiveEditingOnlyTheListsDataIsKept() {
    NativeRenderer editor = newEditor();
    Point point = editor.initializeEditList(TURNED, false);
    assertEquals(List.of(3, 4), List.of(point.x, point.y));
    assertTrue(editor.initializeImage(context, photo).setEditListSuccess);
    assertEquals(0, editor.getPipelineParams().rotateAngle);
    assertArrayEquals(new byte[0], editor.getEditListBytes());
    assertEquals((float) (Math.PI / 2), open(TURNED).getPipelineParams().rotateAngle);
  }

  @Test
  void aDamagedOrRefusedListStillOpensThePhoto() throws ReflectiveOperationException {
    byte[] garbage = {0x0A, 0x7F, 0x01};
    byte[] untaggedVignette = HexFormat.of().parseHex("0A0692DBAEB90100");
    for (byte[] list : List.of(garbage, untaggedVignette)) {
      NativeRenderer editor = newEditor();
      assertNull(editor.initializeEditList(list, true));
      EditProcessorInitializationResult result = editor.initializeImage(context, photo);
      assertTrue(result.jniInitializationSuccess);
      assertFalse(result.setEditListSuccess);
      assertEquals(0, pendingList(editor));
    }
    assertTrue(log.contains("initializeEditList: Cannot parse editlist from string."));
    assertTrue(log.contains("SetEditList: editlist is invalid"));
  }

  @Test
  void aBitmapOfTheWrongFormatFailsAndLeavesTheListPendingUntilDisposal() throws Exception {
    NativeRenderer editor = newEditor();
    editor.initializeEditList(TURNED, true);
    EditProcessorInitializationResult result =
        editor.initializeImage(context, Bitmap.createBitmap(32, 32, Bitmap.Config.RGB_565));
    assertFalse(result.jniInitializationSuccess);
    assertTrue(result.setEditListSuccess);
    assertTrue(log.contains("Unsupported image format."));
    assertTrue(pendingList(editor) != 0);
    editor.dispose();
    assertEquals(0, pendingList(editor));
  }

  @Test
  void estimatesWaitForTheComputationUnlessItSkipsThem() {
    NativeRenderer editor = newEditor();
    editor.initializeEditList(EditorSamples.listWithoutFaces(), true);
    editor.initializeImage(context, photo);
    assertNull(editor.getCropAndRotateAutoParams(new PipelineParams()));
    assertNull(editor.getEditListBytes());

    editor.cancelComputeEditingData();
    assertFalse(editor.computeEditingData(false));
    assertTrue(log.contains("ComputeEditingData: cancelled before ComputePopImage()."));
    assertEquals(0, editor.getAdjustmentsAutoParams(new PipelineParams()).lightStrength);
  }

  @Test
  void theFifteenLooksAreNamedAndDistinct() {
    Look[] looks = open().getLooks(24);
    assertEquals(15, looks.length);
    assertEquals(new Look(looks[1].thumbnail(), "Mars", 0xDB4437, 10603, 10602), looks[1]);
    for (int i = 1; i < looks.length; i++) {
      assertEquals(24, looks[i].thumbnail().getWidth());
      assertFalse(looks[i].thumbnail().sameAs(looks[i - 1].thumbnail()));
    }
  }

  @Test
  void misuseFailsWithoutACrash() {
    NativeRenderer editor = open();
    assertNull(editor.computeResultImage(null, false));
    assertTrue(log.contains("computeResultImage: the parameters are null."));
    editor.dispose();
    assertNull(editor.computeResultImage(new PipelineParams(), false));
    assertTrue(log.contains("renderResult: invalid edit processor handle."));
    assertFalse(editor.computeEditingData(true));
  }
}
