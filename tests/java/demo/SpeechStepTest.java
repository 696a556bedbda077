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

  /** The seconds of speech in the step's WAV file, which must hold just its samples. */
  private double secondsSpoken(String text) throws IOException {
    Path output = Files.createTempDirectory(folder, "speech");
    SpeechStep.run(demoWriting(output, text));
    ByteBuffer wav = ByteBuffer.wrap(Files.readAllBytes(output.resolve("speech.wav")))
                         .order(ByteOrder.LITTLE_ENDIAN);
    int dataBytes = wav.getInt(40);
    assertEquals(wav.capacity() - 44, dataBytes);
    return dataBytes / 2 / 16000.0;
  }

  @Test
  void everydayTextIsSpokenInFull() throws IOException {
    assertTrue(secondsSpoken("Hello world!") > 0.8);
    // Some 70 words: at least a fifth of a second each.
    String news = "On December 29, 2026, the city's council approved a $4.5 million plan (its third "
        + "this year) to rebuild 1,250 homes.\n\"We can't wait,\" said Mayor Ana Ruiz at 10:30 "
        + "a.m.; prices fell -3.5% to $12.99 - a well-known record!";
    double seconds = secondsSpoken(news);
    assertTrue(seconds > 14 && seconds < 60, "seconds: " + seconds);
  }
}
