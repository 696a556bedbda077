package vocalis;

import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_destroy;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getChunk;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getInputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getOutputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_start;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.concurrent.CyclicBarrier;
import org.junit.jupiter.api.Test;
import support.HostLog;
import support.Wire;

/** What an application may do wrong to the speech natives, each refused with a log line. */
class MisuseTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static final String COPY = Engine.through("CopyStream");
  private static final String NOT_LIVE = "which names no live native object of its kind";
  private static final byte[] SESSION = new Wire().toBytes();

  private final HostLog log = new HostLog();

  private static byte[] sentence(String text) {
    return Engine.sentence(text).toBytes();
  }

  @Test
  void requestsThatWereFinalizedAreRefused() {
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(COPY, ""));
      long request = engine.jniSyncSetupBuffered(engine.handle, sentence("a"), SESSION);
      assertNotNull(engine.jniSyncReadBuffered(engine.handle, request));
      engine.jniSyncFinalizeBuffered(request);
      assertNull(engine.jniSyncReadBuffered(engine.handle, request));
      assertTrue(log.contains("jniSyncReadBuffered: refused the handle"));
      engine.jniSyncFinalizeBuffered(request);
      assertTrue(log.contains("jniSyncFinalizeBuffered: refused the handle"));
      // The controller is unharmed.
      assertEquals(2, engine.speak(Engine.sentence("b"), new Wire()).size());
    }
  }

  @Test
  void aDeletedControllerIsRefusedAndTakesItsOpenRequestsAlong() {
    Engine engine = new Engine(null);
    assertTrue(engine.init(COPY, ""));
    long finalized = engine.jniSyncSetupBuffered(engine.handle, sentence("a"), SESSION);
    long open = engine.jniSyncSetupBuffered(engine.handle, sentence("b"), SESSION);
    engine.jniSyncFinalizeBuffered(finalized);
    engine.close();
    assertEquals(
        List.of(
            "W/native: tts_controller_jni: Deleting a controller whose 1 request(s) were not"
                + " finalized: they are ended and freed with it"),
        log.lines().stream().map(line -> line.replaceFirst(":\\d+ ", ": ")).toList());
    assertNull(engine.jniSyncReadBuffered(engine.handle, open));
    assertEquals(0, engine.jniSyncSetupBuffered(engine.handle, sentence("a"), SESSION));
    assertFalse(engine.init(COPY, ""));
    engine.close();
    assertTrue(log.contains("jniDelete: refused the handle"));
    assertTrue(log.contains(NOT_LIVE));
    engine.jniSyncFinalizeBuffered(open);
    assertTrue(log.contains("jniSyncFinalizeBuffered: refused the handle"));
  }

  // An application that finalizes a controller's requests on one thread while another deletes the
  // controller: each request is freed once, by the finalize or by the deletion, and the deletion
  // refuses none of them.
  @Test
  void aRequestFinalizedWhileItsControllerIsDeletedIsFreedOnce() throws Exception {
    int requests = 50;
    for (int round = 0; round < 20; round++) {
      Engine engine = new Engine(null);
      assertTrue(engine.init(COPY, ""));
      long[] open = new long[requests];
      for (int i = 0; i < requests; i++) {
        open[i] = engine.jniSyncSetupBuffered(engine.handle, sentence("a"), SESSION);
      }
      CyclicBarrier start = new CyclicBarrier(2);
      Thread finalizing =
          new Thread(
              () -> {
                try {
                  start.await();
                } catch (Exception e) {
                  throw new AssertionError(e);
                }
                for (long request : open) engine.jniSyncFinalizeBuffered(request);
              });
      finalizing.start();
      start.await();
      engine.close();
      finalizing.join();
    }
    assertFalse(log.contains("jniDelete: refused"));
  }

  @Test
  void aRequestIsReadThroughAnyLiveControllerButIsNoController() {
    try (Engine owner = new Engine(null);
        Engine other = new Engine(null)) {
      assertTrue(owner.init(COPY, ""));
      assertTrue(other.init(COPY, ""));
      long request = owner.jniSyncSetupBuffered(owner.handle, sentence("a"), SESSION);
      assertNotNull(other.jniSyncReadBuffered(other.handle, request));
      // A request is not a controller.
      assertFalse(owner.jniInit(request, COPY, ""));
      assertNotNull(owner.jniSyncReadBuffered(owner.handle, request));
      owner.jniSyncFinalizeBuffered(request);
    }
  }

  @Test
  void aFailedInitLeavesTheControllerAsItWas() {
    try (Engine engine = new Engine(null)) {
      for (String definition : List.of("", Engine.through("Nothing"))) {
        assertFalse(engine.init(definition, ""));
        assertFalse(log.contains("Pipeline already initialized"));
      }
      assertEquals(0, engine.jniSyncSetupBuffered(engine.handle, sentence("a"), SESSION));
      assertTrue(engine.init(COPY, ""));
      assertEquals(2, engine.speak(Engine.sentence("a"), new Wire()).size());
      assertFalse(engine.init(COPY, ""));
      assertTrue(log.contains("Pipeline already initialized"));
      assertTrue(
          log.lines().stream()
              .anyMatch(
                  line ->
                      line.matches(
                          "E/native: local_pipeline_runner:\\d+ Pipeline already initialized")));
    }
  }

  @Test
  void nullArraysAreRefused() {
    long decoder = native_start(8000);
    assertEquals(-1, native_getChunk(decoder, null, 0, 0, new byte[320], 320));
    assertEquals(-1, native_getChunk(decoder, new byte[38], 0, 38, null, 0));
    // The decoder's lines all go under the decoder's own tag.
    assertTrue(
        log.contains("E/speexwrapper: getChunk: the input range or the output size lies outside"));
    native_destroy(decoder);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(COPY, ""));
      assertEquals(0, engine.jniSyncSetupBuffered(engine.handle, null, null));
      assertTrue(log.contains("Invalid sentence proto"));
      // The natives' lines name the source that the application knows them by.
      assertTrue(
          log.lines().stream()
              .anyMatch(
                  line ->
                      line.matches("E/native: tts_controller_jni:\\d+ Invalid sentence proto")));
    }
  }

  @Test
  void decodersThatWereDestroyedAreRefused() {
    long decoder = native_start(8000);
    assertNotEquals(0, decoder);
    native_destroy(decoder);
    native_destroy(decoder);
    assertEquals(-1, native_getChunk(decoder, new byte[38], 0, 38, new byte[320], 320));
    assertEquals(-1, native_getInputFrameSize(decoder));
    assertEquals(-1, native_getOutputFrameSize(decoder));
    for (String operation : List.of("destroy", "getChunk", "getInputFrameSize")) {
      assertTrue(log.contains(operation + ": refused the handle"), operation);
    }
  }
}
