package system;

import static com.velmor.android.tarnel.brevin_mirroring.JSkyraService.EVENT_CONNECTED;
import static com.velmor.android.tarnel.brevin_mirroring.JSkyraService.EVENT_DISCONNECTED;
import static java.util.concurrent.TimeUnit.SECONDS;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.graphics.Bitmap;
import com.velmor.android.apps.kelvra.bitmaputil.BitmapUtil;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import com.velmor.speech.tts.engine.AbstractTtsController;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.LinkedBlockingQueue;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import support.Wire;

/** The three libraries as one application uses them: loaded into one process and busy at once. */
class OneProcessTest {
  private static final int TEAL = 0xFF008080;

  // Fields of the speech messages.
  private static final int AUDIO = 4;
  private static final int READ_STATUS = 5;
  private static final long END_OF_STREAM = 0;

  @BeforeAll
  static void loadAllThree() {
    System.loadLibrary("pictor");
    System.loadLibrary("vocalis");
    JSkyraService.loadLibrary();
  }

  @Test
  void eachLibraryWorksWhileTheOthersDo() throws Exception {
    ExecutorService threads = Executors.newFixedThreadPool(3);
    try {
      Future<BufferedImage> photo = threads.submit(OneProcessTest::compressedPhoto);
      Future<Integer> speech = threads.submit(OneProcessTest::samplesSpoken);
      Future<List<String>> mirroring = threads.submit(OneProcessTest::mirroringSession);

      BufferedImage decoded = photo.get();
      assertEquals(40, decoded.getWidth());
      assertEquals(24, decoded.getHeight());
      for (int shift = 0; shift < 24; shift += 8) {
        assertEquals(TEAL >> shift & 255, decoded.getRGB(20, 12) >> shift & 255, 2);
      }
      // Well over a second at 16 kHz.
      int samples = speech.get();
      assertTrue(samples > 16000, "samples: " + samples);
      assertEquals(List.of(EVENT_CONNECTED + " 7", EVENT_DISCONNECTED + " 0"), mirroring.get());
    } finally {
      threads.shutdownNow();
    }
  }

  private static BufferedImage compressedPhoto() throws IOException {
    Bitmap bitmap = Bitmap.createBitmap(40, 24, Bitmap.Config.ARGB_8888);
    bitmap.eraseColor(TEAL);
    return ImageIO.read(new ByteArrayInputStream(BitmapUtil.nativeCompress(bitmap, 90)));
  }

  /** Speaks a sentence with the sample voice, buffered; returns how many samples came back. */
  private static int samplesSpoken() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    String voice = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    AbstractTtsController engine = new AbstractTtsController(null) {};
    long controller = engine.jniConstruct();
    try {
      assertTrue(engine.jniInit(controller, voice, samples.toString()));
      Wire sentence = new Wire().add(1, new Wire().add(1, "Three libraries share one process."));
      Wire buffered = new Wire().add(2, 1).add(3, 1024);
      long request = engine.jniSyncSetupBuffered(controller, sentence.toBytes(), buffered.toBytes());
      assertNotEquals(0, request);
      try {
        int samplesHeard = 0;
        Wire event;
        do {
          byte[] bytes = engine.jniSyncReadBuffered(controller, request);
          assertNotNull(bytes);
          event = Wire.of(bytes);
          samplesHeard += event.get(AUDIO).get(1).toBytes().length / 2;
        } while (event.number(READ_STATUS) != END_OF_STREAM);
        return samplesHeard;
      } finally {
        engine.jniSyncFinalizeBuffered(request);
      }
    } finally {
      engine.jniDelete(controller);
    }
  }

  /** Connects a source to a receiver and disconnects it; returns each event and its first value. */
  private static List<String> mirroringSession() throws InterruptedException {
    BlockingQueue<String> events = new LinkedBlockingQueue<>();
    try (JSkyraService service =
        new JSkyraService(
            new Context(), (event, first, second, surface) -> events.add(event + " " + first))) {
      service.createSource("wlan0", "tv", "{\"displayId\": 7}", 0);
      String connected = events.poll(30, SECONDS);
      service.disconnect();
      return List.of(String.valueOf(connected), String.valueOf(events.poll(30, SECONDS)));
    }
  }
}
