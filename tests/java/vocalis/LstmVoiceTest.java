package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import support.HostLog;
import support.Wire;

/** The sample LSTM voice, as the application asks for speech. */
class LstmVoiceTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static final Path VOICE = Path.of(System.getProperty("samples.dir"), "lstm_voice");
  private static final Wire BUFFERED = new Wire().add(2, 1).add(3, 1024);
  private static final int THREADS = 4;
  private static final int REQUESTS = 3;

  @Test
  void aVoiceWhoseNetworkNoEngineRunsLoadsAndFailsEveryRequestOfEveryThread() throws Exception {
    String pipeline = Files.readString(VOICE.resolve("pipeline.txt"));
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, VOICE.toString()));
      List<Wire> spoken = engine.speak(Engine.sentence("I have cats"), BUFFERED);
      assertNotNull(spoken.get(spoken.size() - 1), "the sound voice speaks");
    }

    HostLog log = new HostLog();
    String unrunnable = pipeline.replace("lstm_speech.net", "lstm_speech_unrunnable.net");
    ExecutorService threads = Executors.newFixedThreadPool(THREADS);
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(unrunnable, VOICE.toString()));
      List<Future<List<List<Wire>>>> results = new ArrayList<>();
      for (int t = 0; t < THREADS; ++t) {
        results.add(
            threads.submit(
                () -> {
                  List<List<Wire>> requests = new ArrayList<>();
                  for (int r = 0; r < REQUESTS; ++r) {
                    requests.add(engine.speak(Engine.sentence("I have cats"), BUFFERED));
                  }
                  return requests;
                }));
      }
      // Each request fails at its first read, with no event before.
      for (Future<List<List<Wire>>> result : results) {
        for (List<Wire> events : result.get()) assertEquals(Arrays.asList((Wire) null), events);
      }
    } finally {
      threads.shutdown();
    }
    long failures =
        log.lines().stream()
            .filter(line -> line.contains("Failed trying to initialize buffered synthesis."))
            .count();
    assertEquals(THREADS * REQUESTS, failures);
  }
}
