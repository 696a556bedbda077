package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.EditProcessorInitializationResult;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.FutureTask;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.TimeoutException;
import org.junit.jupiter.api.AfterEach;
import samples.pictor.editor.EditorSamples;
import support.HostLog;

/** A small photo, and editors that are disposed of after each test. */
abstract class EditorTestBase {
  static final int WIDTH = 160;
  static final int HEIGHT = 120;

  final Context context = EditorSamples.context(EditorSamples.ASSETS);
  final Bitmap photo = paint(Bitmap.createBitmap(WIDTH, HEIGHT, Bitmap.Config.ARGB_8888));
  final HostLog log = new HostLog();

  private final List<NativeRenderer> editors = new ArrayList<>();

  @AfterEach
  void disposeOfEditors() {
    editors.forEach(NativeRenderer::dispose);
  }

  static Bitmap paint(Bitmap bitmap) {
    for (int y = 0; y < HEIGHT; y++) {
      for (int x = 0; x < WIDTH; x++) {
        bitmap.setPixel(x, y, 0xFF000000 | x << 16 | y << 8 | (x / 4 + y / 4) % 2 * 40 + 50);
      }
    }
    return bitmap;
  }

  /**
   * The call's result, from a thread of its own that a call which never returns leaves behind
   * without keeping the process.
   */
  static <T> T finishesWithin(int seconds, Callable<T> call) throws Exception {
    FutureTask<T> task = new FutureTask<>(call);
    Thread thread = new Thread(task);
    thread.setDaemon(true);
    thread.start();
    try {
      return task.get(seconds, TimeUnit.SECONDS);
    } catch (TimeoutException e) {
      return fail("still waiting after " + seconds + " s");
    }
  }

  NativeRenderer newEditor() {
    NativeRenderer editor = new NativeRenderer();
    editors.add(editor);
    editor.allocate();
    return editor;
  }

  /** An editor of the photo that is ready to render. */
  NativeRenderer open(byte[] editList) {
    NativeRenderer editor = newEditor();
    editor.initializeEditList(editList, true);
    EditProcessorInitializationResult result = editor.initializeImage(context, photo);
    assertTrue(result.jniInitializationSuccess && result.setEditListSuccess);
    assertTrue(editor.computeEditingData(true));
    return editor;
  }

  NativeRenderer open() {
    return open(EditorSamples.listWithoutFaces());
  }

  /** Adds a turn, a crop and a look, renders, saves, reopens, and returns the reopened values. */
  PipelineParams assertReopensTheSame(NativeRenderer editor, PipelineParams params) {
    params.rotateAngle = (float) (Math.PI / 2);
    params.cropLeft = 0.21f;
    params.cropBottom = 0.83f;
    params.look = 7;
    Bitmap first = editor.computeResultImage(params, false);
    assertEquals(List.of(94, 132), List.of(first.getWidth(), first.getHeight()));

    NativeRenderer reopened = open(editor.getEditListBytes());
    PipelineParams stored = reopened.getPipelineParams();
    assertTrue(first.sameAs(reopened.computeResultImage(stored, true)));
    return stored;
  }
}
