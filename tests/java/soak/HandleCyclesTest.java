package soak;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.quillmark.nativebridge.NativeRenderer;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraLogger;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import com.velmor.android.tts.network.BufferedSpeexDecoder;
import com.velmor.speech.tts.engine.AbstractTtsController;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import samples.pictor.editor.EditorSamples;
import support.ResidentMemory;
import support.Wire;

/**
 * Every class that holds a native handle, created, used and released 10,000 times: the process
 * keeps the memory that it had. The heap is resident from the start, so what grows is native.
 */
class HandleCyclesTest {
  private static final int CYCLES = 10_000;
  // A leak of 100 bytes a cycle would pass this; one of a frame, a voice or a request would not.
  private static final long ALLOWED_KB = 1_000;

  @BeforeAll
  static void loadAllThree() {
    System.loadLibrary("pictor");
    System.loadLibrary("vocalis");
    System.loadLibrary("jskyraservice");
  }

  private static void assertFlat(String name, Runnable cycle) {
    long growth = ResidentMemory.growthOver(CYCLES, cycle);
    System.out.printf("%s: %d kB more resident after %d cycles%n", name, growth, CYCLES);
    assertTrue(growth < ALLOWED_KB, name + ": " + growth + " kB more are resident");
  }

  private static Bitmap solid(int width, int height) {
    Bitmap bitmap = Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(0xFF2080C0);
    return bitmap;
  }

  @Test
  void editors() {
    Context context = EditorSamples.context(EditorSamples.ASSETS);
    Bitmap photo = solid(32, 24);
    byte[] list = EditorSamples.listWithoutFaces();
    assertFlat(
        "NativeRenderer",
        () -> {
          NativeRenderer editor = new NativeRenderer();
          editor.allocate();
          editor.initializeEditList(list, true);
          assertTrue(editor.initializeImage(context, photo).jniInitializationSuccess);
          assertNotNull(editor.getPipelineParams());
          editor.dispose();
        });
  }

  @Test
  void stabilizers() {
    Bitmap frame = solid(48, 32);
    Bitmap output = solid(48, 32);
    assertFlat(
        "StabilizeImages",
        () -> {
          StabilizeImages stabilizer = new StabilizeImages();
          assertEquals(1, stabilizer.addImage(frame));
          assertTrue(stabilizer.stabilize());
          assertTrue(stabilizer.getOutput(0, frame, output));
          stabilizer.nativeDestroy();
        });
  }

  /** A controller of a voice that copies its input. */
  private static final class Controller extends AbstractTtsController {
    Controller() {
      super(null);
    }
  }

  @Test
  void controllersAndRequests() {
    String copy =
        """
        stream { name: "input" classname: "CopyStream" params { [speech.tts.ResourceReferenceParams.id] {} } }
        stream { name: "controller_events" classname: "UtteranceToEventStream" }
        connect { from: "input" to: "controller_events" }
        """;
    byte[] sentence = new Wire().add(1, new Wire().add(1, "hello")).toBytes();
    byte[] session = new Wire().toBytes();
    Controller controller = new Controller();
    assertFlat(
        "AbstractTtsController",
        () -> {
          long handle = controller.jniConstruct();
          assertTrue(controller.jniInit(handle, copy, ""));
          long request = controller.jniSyncSetupBuffered(handle, sentence, session);
          assertNotEquals(0, request);
          assertNotNull(controller.jniSyncReadBuffered(handle, request));
          controller.jniSyncFinalizeBuffered(request);
          controller.jniDelete(handle);
        });
  }

  @Test
  void speexDecoders() {
    byte[] input = new byte[38];
    byte[] output = new byte[320];
    assertFlat(
        "BufferedSpeexDecoder",
        () -> {
          long decoder = BufferedSpeexDecoder.native_start(8000);
          assertEquals(320, BufferedSpeexDecoder.native_getChunk(decoder, input, 0, 38, output, 320));
          BufferedSpeexDecoder.native_destroy(decoder);
        });
  }

  @Test
  void mirroringServicesAndLogs(@TempDir Path folder) throws IOException {
    Context context = new Context();
    try (FileOutputStream file = new FileOutputStream(folder.resolve("log").toFile())) {
      assertFlat(
          "JSkyraService and JSkyraLogger",
          () -> {
            JSkyraLogger logger = new JSkyraLogger(context, "soak");
            JSkyraService service = new JSkyraService(context, (event, first, second, s) -> {});
            service.setLogger(logger);
            service.disconnect();
            try {
              assertTrue(logger.collectData(file.getFD()));
            } catch (IOException e) {
              throw new UncheckedIOException(e);
            }
            service.close();
            logger.close();
          });
    }
    assertTrue(Files.exists(folder.resolve("log")));
  }
}
