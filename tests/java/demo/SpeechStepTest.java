package demo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class SpeechStepTest {
  // A request that the voice refuses by its own rules: a markup word id with "_" that no lexicon
  // has stops the synthesis.
  private static final String REFUSED = "say { words: 'zeb_ra' }";

  @TempDir Path folder;

  @BeforeAll
  static void load() {
    System.loadLibrary("vocalis");
  }

  private static Demo demoWriting(Path output, String sentence) {
    return new Demo(new String[] {output.toString(), "--sentence", sentence});
  }

  @Test
  void aFailedRequestFailsTheStepAndWritesNoSpeech() {
    Demo.StepFailed failure =
        assertThrows(Demo.StepFailed.class, () -> SpeechStep.run(demoWriting(folder, REFUSED)));
    assertEquals(
        "Speech: the voice failed to speak \"" + REFUSED + "\" (see the log)", failure.getMessage());
    assertFalse(Files.exists(folder.resolve("speech.wav")));
  }

  @Test
  void theExampleExitsNonZeroAndSaysWhyWhenARequestFails() throws Exception {
    List<String> command = new ArrayList<>();
    command.add(ProcessHandle.current().info().command().orElseThrow());
    for (String property : new String[] {"java.library.path", "samples.dir", "photos.dir"}) {
      command.add("-D" + property + "=" + System.getProperty(property, ""));
    }
    command.addAll(List.of("-Djava.awt.headless=true", "-cp", System.getProperty("java.class.path"),
        "demo.Demo", folder.toString(), "--sentence", REFUSED));
    Process demo = new ProcessBuilder(command).redirectOutput(ProcessBuilder.Redirect.DISCARD)
                       .redirectError(ProcessBuilder.Redirect.PIPE)
                       .start();
    String errors = new String(demo.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
    assertEquals(1, demo.waitFor());
    assertTrue(errors.contains("Speech: the voice failed to speak"), errors);
    assertFalse(Files.exists(folder.resolve("speech.wav")));
  }

  @Test
  void aSpokenSentenceIsWrittenAsAWaveOfItsSamples() throws IOException {
    SpeechStep.run(demoWriting(folder, "I have 42 cats"));
    ByteBuffer wav = ByteBuffer.wrap(Files.readAllBytes(folder.resolve("speech.wav")))
                         .order(ByteOrder.LITTLE_ENDIAN);
    int dataBytes = wav.getInt(40);
    assertEquals(wav.capacity() - 44, dataBytes);
    // Well over a second at 16 kHz.
    assertTrue(dataBytes / 2 > 16000, "samples: " + dataBytes / 2);
  }
}
