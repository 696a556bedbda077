package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import support.HostLog;
import support.Wire;

/**
 * The sample HMM voice with all its data held in memory, while another program cuts its grammar: a
 * load fails with its log line or takes the file whole, and the process runs on.
 */
class MemoryVoiceTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static final long AUDIO_FINISHED = 3;
  private static final Wire BUFFERED = new Wire().add(2, 1).add(3, 1024);

  @TempDir Path data;

  /** The definition of a copy of the sample voice under `data` whose data sources are MEMORY. */
  private String memoryVoice() throws IOException {
    Path samples = Path.of(System.getProperty("samples.dir"));
    Path voice = Files.createDirectories(data.resolve("hmm_voice"));
    try (Stream<Path> files = Files.list(samples.resolve("hmm_voice"))) {
      for (Path file : files.toList()) Files.copy(file, voice.resolve(file.getFileName()));
    }
    String pipeline = Files.readString(voice.resolve("pipeline.txt"));
    String memory = pipeline.replaceAll("(path: \"hmm_voice/[^\"]+\")", "$1 type: MEMORY");
    assertNotEquals(pipeline, memory);
    return memory;
  }

  @Test
  void aLoadWhoseGrammarIsCutUnderItFailsOrLoadsWhole() throws Exception {
    String pipeline = memoryVoice();
    Path grammar = data.resolve("hmm_voice/grammar.far");
    byte[] whole = Files.readAllBytes(grammar);
    HostLog log = new HostLog();
    AtomicBoolean loading = new AtomicBoolean(true);
    Thread cutter =
        new Thread(
            () -> {
              try (RandomAccessFile file = new RandomAccessFile(grammar.toFile(), "rw")) {
                while (loading.get()) {
                  file.setLength(100);
                  Thread.sleep(2);
                  file.seek(0);
                  file.write(whole);
                  Thread.sleep(5);
                }
              } catch (IOException e) {
                throw new UncheckedIOException(e);
              } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
              }
            });
    cutter.start();
    int refused = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      try (Engine engine = new Engine(null)) {
        if (!engine.init(pipeline, data.toString())) ++refused;
      }
    }
    loading.set(false);
    cutter.join();
    // Each refusal says so, as does a load of the grammar cut before it; whole again, it speaks.
    try (RandomAccessFile file = new RandomAccessFile(grammar.toFile(), "rw")) {
      file.setLength(whole.length / 2);
    }
    try (Engine engine = new Engine(null)) {
      assertFalse(engine.init(pipeline, data.toString()));
    }
    assertEquals(
        refused + 1,
        log.lines().stream().filter(line -> line.endsWith("Failed to initialize controller!")).count());

    Files.write(grammar, whole);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, data.toString()));
      List<Wire> events = engine.speak(Engine.sentence("I have 42 cats"), BUFFERED);
      assertEquals(AUDIO_FINISHED, events.get(events.size() - 2).number(Engine.EVENT_TYPE));
    }
  }
}
