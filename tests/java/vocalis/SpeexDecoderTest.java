package vocalis;

import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_destroy;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getChunk;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getInputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_getOutputFrameSize;
import static com.velmor.android.tts.network.BufferedSpeexDecoder.native_start;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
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
}
