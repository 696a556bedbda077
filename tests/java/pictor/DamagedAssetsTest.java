package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import com.velmor.android.apps.quillmark.core.EditSession;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import samples.pictor.editor.EditorSamples;

/** Assets are loaded once for a process, so damaged ones have a test class of their own. */
class DamagedAssetsTest extends EditorTestBase {
  @Test
  void theEditorGoesOnWithoutWhatIsDamagedOrMissing(@TempDir Path assets) throws IOException {
    Files.createDirectory(assets.resolve("luts"));
    for (int look = 0; look < 15; look++) {
      String name = "luts/" + look + ".png";
      byte[] file = Files.readAllBytes(EditorSamples.ASSETS.resolve(name));
      Files.write(assets.resolve(name), look == 3 ? Arrays.copyOf(file, file.length / 2) : file);
    }
    Files.createDirectory(assets.resolve("face_detection"));
    String model = "face_detection/PFFspeed_702.emd";
    byte[] file = Files.readAllBytes(EditorSamples.ASSETS.resolve(model));
    Files.write(assets.resolve(model), Arrays.copyOf(file, file.length / 2));
    EditSession.setV2Enabled(true);
    NativeRenderer first = newEditor();
    Context damaged = EditorSamples.context(assets);
    assertTrue(first.initializeImage(damaged, photo).jniInitializationSuccess);
    // A damaged face module fails the face detection, and only that.
    assertFalse(first.computeEditingData(true));
    for (String line :
        new String[] {
          "AAssetManager_open failed for 'easter_egg.png'.",
          "png error",
          "Cannot initialize the lut image.",
          "Cannot set the look LUTs.",
          "AAssetManager_open failed for 'colorchecker_model.dat'.",
          "Reading memory buffer",
          "Face detector failed."
        }) {
      assertTrue(log.contains(line), line);
    }

    // Good assets come too late: there are no looks, and the first generation ignores exposure.
    NativeRenderer editor = open();
    assertNull(editor.getLooks(16));
    PipelineParams params = new PipelineParams();
    params.exposure = 1;
    assertEquals(64, editor.computeResultImage(params, false).getPixel(64, 32) >> 16 & 0xFF, 1);
  }
}
