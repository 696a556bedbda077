package vocalis;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import support.Wire;

/** One controller that the threads of an application share, with the sample HMM voice. */
@Timeout(value = 300, unit = TimeUnit.SECONDS)
class SharedControllerTest {
  static {
    System.loadLibrary("vocalis");
  }

  private static final int THREADS = 4;
  private static final Wire SENTENCE = Engine.sentence("I have 42 cats and 7 dogs");
  private static final Wire BUFFERED = new Wire().add(2, 1).add(3, 1024);

  private static Path samples;
  private static String pipeline;
  private static List<String> alone;

  private ExecutorService threads;

  @BeforeAll
  static void speakAlone() throws IOException {
    samples = Path.of(System.getProperty("samples.dir"));
    pipeline = Files.readString(samples.resolve("hmm_voice/pipeline.txt"));
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      alone = texts(engine.speak(SENTENCE, BUFFERED));
    }
    assertTrue(alone.size() > 4, "events: " + alone.size());
  }

  @BeforeEach
  void start() {
    threads = Executors.newFixedThreadPool(THREADS);
  }

  @AfterEach
  void stop() {
    threads.shutdownNow();
  }

  // Reads take turns, so each event of the request comes out once, to one of the threads.
  @Test
  void fourThreadsReadingOneRequestGetEachEventOnce() throws Exception {
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      for (int round = 0; round < 3; round++) {
        long request =
            engine.jniSyncSetupBuffered(engine.handle, SENTENCE.toBytes(), BUFFERED.toBytes());
        assertNotEquals(0, request);
        List<String> read = new ArrayList<>();
        for (List<String> some : onEveryThread(() -> readToTheEnd(engine, request))) {
          read.addAll(some);
        }
        engine.jniSyncFinalizeBuffered(request);
        // The end of the stream is read by every thread.
        List<String> events = new ArrayList<>(alone.subList(0, alone.size() - 1));
        for (int i = 0; i < THREADS; i++) events.add(alone.get(alone.size() - 1));
        Collections.sort(events);
        Collections.sort(read);
        assertEquals(events, read);
      }
    }
  }

  // A controller takes one voice: of threads that load one at once, one succeeds. A voice that
  // loads at once brings the threads closest together.
  @Test
  void ofThreadsInitialisingOneControllerAtOnceOneLoadsTheVoice() throws Exception {
    String copy = Engine.through("CopyStream");
    for (int round = 0; round < 200; round++) {
      try (Engine engine = new Engine(null)) {
        CyclicBarrier start = new CyclicBarrier(THREADS);
        List<Boolean> loaded =
            onEveryThread(
                () -> {
                  start.await();
                  return engine.init(copy, "");
                });
        assertEquals(1, Collections.frequency(loaded, true), "round " + round + ": " + loaded);
        assertEquals(2, engine.speak(SENTENCE, new Wire()).size());
      }
    }
  }

  // Requests of one controller are independent: threads that speak at once all say the sentence.
  @Test
  void threadsWithARequestEachSpeakAtOnce() throws Exception {
    try (Engine engine = new Engine(null)) {
      assertTrue(engine.init(pipeline, samples.toString()));
      for (List<String> spoken : onEveryThread(() -> texts(engine.speak(SENTENCE, BUFFERED)))) {
        assertEquals(alone, spoken);
      }
    }
  }

  // A controller deleted while threads set up and read requests ends them all, those set up while
  // it was deleted included, and the voice's files close.
  @Test
  void aControllerDeletedWhileThreadsSpeakTakesEveryRequestAlong() throws Exception {
    long filesBefore = openFiles();
    for (int round = 0; round < 20; round++) {
      Engine engine = new Engine(null);
      assertTrue(engine.init(pipeline, samples.toString()));
      CyclicBarrier start = new CyclicBarrier(THREADS + 1);
      // Each thread leaves its requests open, and reads each until a read is refused: past its
      // end the request gives the end of the stream again.
      List<Future<Object>> speakers = new ArrayList<>();
      for (int i = 0; i < THREADS; i++) {
        speakers.add(
            threads.submit(
                () -> {
                  start.await();
                  for (long request; (request = setUp(engine)) != 0; ) {
                    while (engine.jniSyncReadBuffered(engine.handle, request) != null) {}
                  }
                  return null;
                }));
      }
      start.await();
      Thread.sleep(round % 5);
      engine.close();
      for (Future<Object> speaker : speakers) speaker.get();
    }
    assertEquals(filesBefore, openFiles());
  }

  private static long setUp(Engine engine) {
    return engine.jniSyncSetupBuffered(engine.handle, SENTENCE.toBytes(), BUFFERED.toBytes());
  }

  private static long openFiles() throws IOException {
    try (Stream<Path> files = Files.list(Path.of("/proc/self/fd"))) {
      return files.count();
    }
  }

  // The events of a request, each as a text of what it says: its type, read status and audio, but
  // not its time.
  private static List<String> texts(List<Wire> events) {
    List<String> texts = new ArrayList<>();
    for (Wire event : events) {
      assertNotNull(event);
      texts.add(text(event));
    }
    return texts;
  }

  private static String text(Wire event) {
    return event.number(Engine.EVENT_TYPE)
        + " "
        + event.number(Engine.READ_STATUS)
        + " "
        + Arrays.toString(event.get(Engine.AUDIO).toBytes());
  }

  private static List<String> readToTheEnd(Engine engine, long request) {
    List<String> read = new ArrayList<>();
    for (; ; ) {
      byte[] bytes = engine.jniSyncReadBuffered(engine.handle, request);
      assertNotNull(bytes);
      Wire event = Wire.of(bytes);
      read.add(text(event));
      if (event.number(Engine.READ_STATUS) == Engine.END_OF_STREAM) return read;
    }
  }

  private <T> List<T> onEveryThread(Callable<T> body) throws Exception {
    List<Future<T>> running = new ArrayList<>();
    for (int i = 0; i < THREADS; i++) running.add(threads.submit(body));
    List<T> results = new ArrayList<>();
    for (Future<T> each : running) results.add(each.get());
    return results;
  }
}
