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
import java.util.Arrays;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;
import org.junit.jupiter.api.io.TempDir;
import samples.pictor.editor.EditorSamples;
import support.ResidentMemory;
import support.Wire;

/**
 * Every class that holds a native handle, created, used and released 10,000 times: the process
 * keeps the memory that it had. The heap is resident from the start and no Java code is compiled,
 * so what grows is native.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class HandleCyclesTest {
  private static final int CYCLES = 10_000;
  // A leak of 100 bytes a cycle would pass this; one of a frame, a voice or a request would not.
  // The growth of the median window, times the number of windows.
  private static final long ALLOWED_KB = 1_000;

  @BeforeAll
  static void loadAllThree() {
    System.loadLibrary("pictor");
    System.loadLibrary("vocalis");
    System.loadLibrary("jskyraservice");
  }

  /**
   * Runs the cycles in windows of a tenth, the first of which fills caches and pools, and checks
   * the growth of a typical window: a leak grows every window alike, while the virtual machine's
   * own allocations (such as for threads that end) move one window or another.
   */
  private static void assertFlat(String name, Runnable cycle) {
    int windows = 10;
    long[] resident = new long[windows];
    for (int window = 0; window < windows; window++) {
      for (int i = 0; i < CYCLES / windows; i++) cycle.run();
      resident[window] = ResidentMemory.kilobytes();
    }
    long[] growths = new long[windows - 1];
    for (int i = 1; i < windows; i++) growths[i - 1] = resident[i] - resident[i - 1];
    Arrays.sort(growths);
    long typical = growths[growths.length / 2] * growths.length;
    long total = resident[windows - 1] - resident[0];
    System.out.printf(
        "%s: over %d cycles after the first %d, %d kB more resident, %d kB at the median window%n",
        name, CYCLES - CYCLES / windows, CYCLES / windows, total, typical);
    assertTrue(typical < ALLOWED_KB, name + ": " + typical + " kB more are resident");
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

  // Last, since the threads of its services end a while after them.
  @Test
  @Order(Integer.MAX_VALUE)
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
