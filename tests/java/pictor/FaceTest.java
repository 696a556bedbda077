package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.content.res.AssetManager;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.collage.MixNativeCore;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.apps.quillmark.renderer.PipelineParams;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;
import samples.pictor.faces.FaceSamples;
import samples.pictor.faces.FaceSamples.Face;
import samples.pictor.faces.FaceSamples.Photo;
import support.EditListFaces;
import support.HostLog;

/** The hand-made face module finds the drawn faces for the editor and the collage. */
class FaceTest {
  private static final Path ASSETS = FaceSamples.drawnFaceAssets();
  private final Context context = EditorSamples.context(ASSETS);
  private final HostLog log = new HostLog();
  private final List<NativeRenderer> editors = new ArrayList<>();

  @AfterEach
  void disposeOfEditors() {
    editors.forEach(NativeRenderer::dispose);
  }

  private NativeRenderer open(Bitmap photo, byte[] editList) {
    NativeRenderer editor = new NativeRenderer();
    editors.add(editor);
    editor.allocate();
    editor.initializeEditList(editList, true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(editor.computeEditingData(true));
    return editor;
  }

  private static List<double[]> storedFaces(NativeRenderer editor, Bitmap photo) {
    return EditListFaces.boxes(editor.getEditListBytes(), photo);
  }

  @Test
  void theEditorStoresTheFacesThatItFindsInItsEditList() throws Exception {
    Photo photo = FaceSamples.read(FaceSamples.FACES);
    List<double[]> boxes = storedFaces(open(photo.bitmap(), new byte[0]), photo.bitmap());
    assertEquals(photo.faces().size(), boxes.size());
    for (Face face : photo.faces()) {
      // Each drawn face has a box centred on it, within a quarter of its size.
      float tolerance = face.size() / 4;
      assertTrue(
          boxes.stream()
              .anyMatch(
                  box ->
                      Math.abs((box[0] + box[2]) / 2.0 - face.centerX()) < tolerance
                          && Math.abs((box[1] + box[3]) / 2.0 - face.centerY()) < tolerance),
          "face at " + face);
    }

    // Reopened from its edit list, the photo keeps its faces without looking again.
    byte[] saved = open(photo.bitmap(), new byte[0]).getEditListBytes();
    NativeRenderer reopened = open(photo.bitmap(), saved);
    assertEquals(boxes.size(), storedFaces(reopened, photo.bitmap()).size());
  }

  @Test
  void popChangesTheFoundFacesLessThanFacesItDoesNotKnow() throws Exception {
    Photo photo = FaceSamples.read(FaceSamples.FACES);
    PipelineParams params = new PipelineParams();
    params.popStrength = 1;
    Bitmap protectedFaces = open(photo.bitmap(), new byte[0]).computeResultImage(params, false);
    Bitmap unknownFaces =
        open(photo.bitmap(), EditorSamples.listWithoutFaces()).computeResultImage(params, false);
    for (Face face : photo.faces()) {
      double spared = changeWithin(face, photo.bitmap(), protectedFaces);
      double changed = changeWithin(face, photo.bitmap(), unknownFaces);
      assertTrue(spared < changed, "face at " + face + ": " + spared + " vs " + changed);
    }
  }

  /** The mean change of the red channel over the face's window. */
  private static double changeWithin(Face face, Bitmap before, Bitmap after) {
    double sum = 0;
    int count = 0;
    for (int y = (int) face.y(); y < face.y() + face.size(); y++) {
      for (int x = (int) face.x(); x < face.x() + face.size(); x++) {
        sum += Math.abs((before.getPixel(x, y) >> 16 & 0xFF) - (after.getPixel(x, y) >> 16 & 0xFF));
        count++;
      }
    }
    return sum / count;
  }

  @Test
  void theCollageKeepsTheFaceInItsCrop() throws Exception {
    Photo wide = FaceSamples.read(FaceSamples.WIDE_FACE);
    Bitmap plain = Bitmap.createBitmap(200, 200, Bitmap.Config.ARGB_8888);
    plain.eraseColor(0xFF5A5A5A);
    byte[] jpeg =
        MixNativeCore.createCollage(
            null,
            new Bitmap[] {wide.bitmap(), plain},
            new AssetManager(ASSETS),
            2,
            400,
            200);
    assertNotNull(jpeg);
    BufferedImage collage = ImageIO.read(new ByteArrayInputStream(jpeg));
    // The drawn eyes and mouth are the only dark pixels: the face's end of the wide picture was
    // kept, not its middle.
    int darkest = 255;
    for (int y = 0; y < collage.getHeight(); y++) {
      for (int x = 0; x < collage.getWidth(); x++) {
        darkest = Math.min(darkest, collage.getRGB(x, y) >> 16 & 0xFF);
      }
    }
    assertTrue(darkest < 60, "darkest " + darkest);
    assertFalse(log.contains("Face detection failed"));
  }
}
