package pictor;

import static org.junit.jupiter.api.Assertions.assertEquals;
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
import java.io.File;
import java.util.ArrayList;
import java.util.List;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import samples.pictor.editor.EditorSamples;
import samples.pictor.faces.FaceSamples;
import support.EditListFaces;

/** The face modules of the assets find real faces for the editor and the collage. */
class RealFaceTest {
  /** The photos of the imaging package of packages.txt. */
  private static final File IMAGING_PHOTOS = new File("/usr/lib/python3/dist-packages/skimage/data");

  /** A portrait. */
  private static final File PORTRAIT = new File(IMAGING_PHOTOS, "astronaut.png");

  /** Where the trained cascade's own detector finds the portrait's face: x, y and size. */
  private static final int[] PORTRAIT_FACE = {176, 66, 97};

  /** A photo of a cat, and no person. */
  private static final File CAT = new File(IMAGING_PHOTOS, "chelsea.png");

  private final Context context = EditorSamples.context(FaceSamples.ASSETS);
  private final List<NativeRenderer> editors = new ArrayList<>();

  @AfterEach
  void disposeOfEditors() {
    editors.forEach(NativeRenderer::dispose);
  }

  private static Bitmap read(BufferedImage image) {
    Bitmap bitmap =
        Bitmap.createBitmap(image.getWidth(), image.getHeight(), Bitmap.Config.ARGB_8888);
    for (int y = 0; y < image.getHeight(); y++) {
      for (int x = 0; x < image.getWidth(); x++) bitmap.setPixel(x, y, image.getRGB(x, y));
    }
    return bitmap;
  }

  /** A new photo: no edit list, so the editor looks for its faces. */
  private NativeRenderer openNew(Bitmap photo) {
    NativeRenderer editor = new NativeRenderer();
    editors.add(editor);
    editor.allocate();
    editor.initializeEditList(new byte[0], true);
    assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
    assertTrue(editor.computeEditingData(true));
    return editor;
  }

  private static List<double[]> storedFaces(NativeRenderer editor, Bitmap photo) {
    return EditListFaces.boxes(editor.getEditListBytes(), photo);
  }

  private static double intersectionOverUnion(double[] a, double[] b) {
    double width = Math.min(a[2], b[2]) - Math.max(a[0], b[0]);
    double height = Math.min(a[3], b[3]) - Math.max(a[1], b[1]);
    if (width <= 0 || height <= 0)
      return 0;
    double common = width * height;
    return common / ((a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - common);
  }

  @Test
  void aNewPortraitGetsItsFaceInTheEditListAndIsNotTurned() throws Exception {
    Bitmap portrait = read(ImageIO.read(PORTRAIT));
    NativeRenderer editor = openNew(portrait);
    double[] face = {PORTRAIT_FACE[0], PORTRAIT_FACE[1], PORTRAIT_FACE[0] + PORTRAIT_FACE[2],
        PORTRAIT_FACE[1] + PORTRAIT_FACE[2]};
    List<double[]> boxes = storedFaces(editor, portrait);
    assertTrue(boxes.stream().anyMatch(box -> intersectionOverUnion(box, face) >= 0.5),
        boxes.size() + " faces, none on the portrait's");
    assertEquals(0, editor.getCropAndRotateAutoParams(new PipelineParams()).rotateAngle);
  }

  @Test
  void newPhotosWithoutPeopleGetNoFacesAndAreNotTurned() throws Exception {
    // PNG files: the JDK's JPEG reader upsets the JNI checks of the test's virtual machine.
    for (String name : new String[] {"coffee.png", "motorcycle_left.png", "chelsea.png"}) {
      Bitmap photo = read(ImageIO.read(new File(IMAGING_PHOTOS, name)));
      NativeRenderer editor = openNew(photo);
      assertEquals(0, storedFaces(editor, photo).size(), name);
      assertEquals(0, editor.getCropAndRotateAutoParams(new PipelineParams()).rotateAngle, name);
    }
  }

  @Test
  void aNewPortraitUpsideDownIsTurnedUpright() throws Exception {
    BufferedImage portrait = ImageIO.read(PORTRAIT);
    int width = portrait.getWidth();
    int height = portrait.getHeight();
    BufferedImage upsideDown = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        upsideDown.setRGB(width - 1 - x, height - 1 - y, portrait.getRGB(x, y));
      }
    }
    NativeRenderer editor = openNew(read(upsideDown));
    assertEquals(
        Math.PI, editor.getCropAndRotateAutoParams(new PipelineParams()).rotateAngle, 1e-5);
  }

  @Test
  void aCollageOfRealPhotosKeepsTheFoundFaceWholeInItsCell() throws Exception {
    // One above the other, each photo gets a band of half the canvas.
    byte[] jpeg = MixNativeCore.createCollage(null,
        new Bitmap[] {read(ImageIO.read(CAT)), read(ImageIO.read(PORTRAIT))},
        new AssetManager(FaceSamples.ASSETS), 4, 1000, 500);
    assertNotNull(jpeg);
    Bitmap collage = read(ImageIO.read(new ByteArrayInputStream(jpeg)));
    // The editor finds the portrait's face again, whole, within one cell.
    List<double[]> boxes = storedFaces(openNew(collage), collage);
    assertEquals(1, boxes.size());
    double[] box = boxes.get(0);
    double half = collage.getHeight() / 2.0;
    assertTrue(box[3] <= half || box[1] >= half, "face from " + box[1] + " to " + box[3]);
  }
}
