package vocalis;

import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_destroy;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getChunk;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getInputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getOutputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_start;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import support.HostLog;

class SpeexDecoderTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static byte[] sample(String name) throws IOException {
    return Files.readAllBytes(Path.of(System.getProperty("samples.dir"), "speex", name));
  }

  @ParameterizedTest
  @CsvSource({"8000, 38, 160", "16000, 70, 320", "32000, 74, 640"})
  void chunksOfAnyWholeFramesDecodeAsTheCodecDoes(int rate, int frameBytes, int frameSamples)
      throws IOException {
    byte[] frames = sample(rate + ".frames");
    byte[] expected = sample(rate + ".pcm");
    for (int framesPerChunk : new int[] {1, 3, 25}) {
      long decoder = native_start(rate);
      assertEquals(frameBytes, native_getInputFrameSize(decoder));
      assertEquals(frameSamples, native_getOutputFrameSize(decoder));

      ByteArrayOutputStream decoded = new ByteArrayOutputStream();
      byte[] output = new byte[2 * frameSamples * framesPerChunk];
      for (int offset = 0; offset < frames.length; offset += framesPerChunk * frameBytes) {
        int length = Math.min(framesPerChunk * frameBytes, frames.length - offset);
        decoded.write(
            output, 0, native_getChunk(decoder, frames, offset, length, output, output.length));
      }
      native_destroy(decoder);
      assertArrayEquals(expected, decoded.toByteArray());
    }
  }

  @Test
  void rangesOutsideTheArraysAreRefused() {
    int[][] cases = {
      // Offset, length, output size.
      {-1, 38, 320}, {39, 38, 320}, {0, -38, 320}, {Integer.MAX_VALUE, 38, 320},
      {0, 38, -1}, {0, 38, 321}, {0, 38, 319}, {0, 39, 320},
    };
    long decoder = native_start(8000);
    byte[] input = new byte[76];
    byte[] output = new byte[320];
    for (int[] c : cases) {
      assertEquals(-1, native_getChunk(decoder, input, c[0], c[1], output, c[2]));
    }
    assertEquals(-1, native_getChunk(decoder, null, 0, 0, output, 0));
    assertEquals(-1, native_getChunk(decoder, input, 0, 0, null, 0));
    assertEquals(0, native_getChunk(decoder, input, 76, 0, output, 0));
    assertArrayEquals(new byte[320], output);
    native_destroy(decoder);
  }

  // The next decoder is likely to be given the memory of the one destroyed before it.
  @Test
  void aDestroyedHandleStaysRefusedOnceAnotherDecoderStarts() {
    long destroyed = native_start(16000);
    native_destroy(destroyed);
    long next = native_start(16000);
    assertNotEquals(destroyed, next);
    assertEquals(-1, native_getInputFrameSize(destroyed));
    assertEquals(-1, native_getChunk(destroyed, new byte[70], 0, 70, new byte[640], 640));
    assertEquals(70, native_getInputFrameSize(next));
    native_destroy(next);
  }

  @Test
  void anUnsupportedRateGivesAHandleThatIsRefused() {
    HostLog log = new HostLog();
    long decoder = native_start(44100);
    assertTrue(log.contains("E/speexwrapper: Unable to find frame size for sample rate 44100"));
    assertEquals(-1, native_getChunk(decoder, new byte[38], 0, 38, new byte[320], 320));
    assertEquals(-1, native_getInputFrameSize(decoder));
    assertEquals(-1, native_getOutputFrameSize(decoder));
    native_destroy(decoder);
  }

  // Every call decodes the same chunk, so what a call gives depends only on how many came before
  // it: calls that take turns give, among them, what as many calls on one thread give.
  @Test
  void callsOfFourThreadsOnOneDecoderTakeTurns() throws Exception {
    final int threads = 4;
    final int callsEach = 30;
    byte[] frames = sample("16000.frames");
    long alone = native_start(16000);
    List<String> expected = new ArrayList<>();
    for (int i = 0; i < threads * callsEach; i++) expected.add(decodeWhole(alone, frames));
    native_destroy(alone);

    long shared = native_start(16000);
    ExecutorService pool = Executors.newFixedThreadPool(threads);
    List<Future<List<String>>> running = new ArrayList<>();
    for (int t = 0; t < threads; t++) {
      running.add(
          pool.submit(
              () -> {
                List<String> decoded = new ArrayList<>();
                for (int i = 0; i < callsEach; i++) decoded.add(decodeWhole(shared, frames));
                return decoded;
              }));
    }
    List<String> decoded = new ArrayList<>();
    for (Future<List<String>> each : running) decoded.addAll(each.get());
    pool.shutdown();
    native_destroy(shared);
    Collections.sort(expected);
    Collections.sort(decoded);
    assertEquals(expected, decoded);
  }

  private static String decodeWhole(long decoder, byte[] frames) {
    byte[] output = new byte[frames.length / 70 * 320 * 2];
    assertEquals(
        output.length, native_getChunk(decoder, frames, 0, frames.length, output, output.length));
    return Arrays.toString(output);
  }
}
