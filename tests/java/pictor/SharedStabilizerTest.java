package pictor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.graphics.Bitmap;
import com.velmor.android.libraries.morvane.stabilizeimages.StabilizeImages;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import support.HostLog;

/** One stabiliser that the threads of an application share: their calls take turns. */
@Timeout(value = 300, unit = TimeUnit.SECONDS)
class SharedStabilizerTest {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;
  private static final int THREADS = 4;

  private StabilizeImages stabilizer;
  private ExecutorService threads;

  @BeforeAll
  static void load() {
    System.loadLibrary("pictor");
  }

  @BeforeEach
  void create() {
    stabilizer = new StabilizeImages();
    threads = Executors.newFixedThreadPool(THREADS);
  }

  @AfterEach
  void destroy() {
    threads.shutdownNow();
    stabilizer.nativeDestroy();
  }

  // Which frame arrives first is the threads' race, so the burst is some order of the frames: every
  // one is taken, and every output can be had.
  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void fourThreadsAddingToOneBurstHaveEveryFrameTaken(boolean streaming) throws Exception {
    stabilizer.setStreamingMode(streaming);
    final int frameCount = 24;
    for (int round = 0; round < 3; round++) {
      List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, frameCount, 20 + round);
      int[] results = new int[frameCount];
      AtomicInteger next = new AtomicInteger();
      runOnEveryThread(
          () -> {
            for (int i; (i = next.getAndIncrement()) < frameCount; ) {
              results[i] = stabilizer.addImage(frames.get(i));
            }
          });
      int[] taken = new int[frameCount];
      Arrays.fill(taken, 1);
      assertArrayEquals(taken, results);
      assertTrue(stabilizer.stabilize());

      Bitmap output = newBitmap(stabilizer.getOutputWidth(), stabilizer.getOutputHeight());
      if (streaming) {
        int[] selected = stabilizer.getSelectedIndices();
        assertArrayEquals(indices(frameCount), selected);
        // The frames came in some order: this asks only that the burst can warp each of them.
        for (int index : selected) {
          assertTrue(stabilizer.getOutput(index, frames.get(index), output));
        }
      } else {
        for (int i = 0; i < frameCount; i++) assertTrue(stabilizer.getOutput(i, null, output));
        assertFalse(stabilizer.getOutput(frameCount, null, output));
      }
      stabilizer.clearImages();
    }
  }

  // A camera thread goes on adding while another thread stabilises what has come so far; the frames
  // that come later join the burst, and the whole burst holds still.
  @Test
  void framesAddedWhileAnotherThreadStabilizesJoinTheBurst() throws Exception {
    final int frameCount = 20;
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, frameCount, 31);
    CountDownLatch someAdded = new CountDownLatch(6);
    Future<int[]> camera =
        threads.submit(
            () -> {
              int[] results = new int[frameCount];
              for (int i = 0; i < frameCount; i++) {
                results[i] = stabilizer.addImage(frames.get(i));
                someAdded.countDown();
              }
              return results;
            });
    someAdded.await();
    while (!camera.isDone()) assertTrue(stabilizer.stabilize());
    for (int result : camera.get()) assertEquals(1, result);

    assertTrue(stabilizer.stabilize());
    assertArrayEquals(indices(frameCount), stabilizer.getSelectedIndices());
    List<Bitmap> outputs = new ArrayList<>();
    for (int i = 0; i < frameCount; i++) {
      Bitmap output = newBitmap(stabilizer.getOutputWidth(), stabilizer.getOutputHeight());
      assertTrue(stabilizer.getOutput(i, frames.get(i), output));
      outputs.add(output);
    }
    double before = Burst.jitter(frames);
    double after = Burst.jitter(outputs);
    assertTrue(after <= 0.2 * before, "jitter " + after + " against " + before);
  }

  // Readers and writers of every kind at once: each call sees the burst whole.
  @Test
  void everyCallOfFourThreadsSeesTheBurstWhole() throws Exception {
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 8, 41);
    for (Bitmap frame : frames) stabilizer.addImage(frame);
    assertTrue(stabilizer.stabilize());
    AtomicInteger calls = new AtomicInteger();
    runOnEveryThread(
        () -> {
          Bitmap output = newBitmap(WIDTH, HEIGHT);
          StabilizeImages.IntValue columns = new StabilizeImages.IntValue();
          for (int i = 0; i < 40; i++) {
            int index = i % frames.size();
            switch (calls.getAndIncrement() % 4) {
              case 0 -> stabilizer.addImage(frames.get(index));
              case 1 -> stabilizer.getOutput(index, frames.get(index), output);
              case 2 -> stabilizer.getMappingGridDimensions(columns, columns, columns);
              default -> stabilizer.stabilize();
            }
            int selected = stabilizer.getSelectedIndices().length;
            assertTrue(selected >= frames.size(), "selected " + selected);
          }
        });
    assertTrue(stabilizer.stabilize());
    assertEquals(frames.size() + 40, stabilizer.getSelectedIndices().length);
  }

  // Destroying does not wait for a long call, which ends on what it began with; the calls that
  // were waiting for their turn, and those that come later, are refused.
  @Test
  void destroyingDuringAnotherThreadsCallIsSafe() throws Exception {
    List<Bitmap> frames = Burst.shaky(WIDTH, HEIGHT, 30, 51);
    for (Bitmap frame : frames) stabilizer.addImage(frame);
    CountDownLatch started = new CountDownLatch(1);
    Future<Boolean> stabilized =
        threads.submit(
            () -> {
              started.countDown();
              return stabilizer.stabilize();
            });
    started.await();
    Future<Integer> waiting = threads.submit(() -> stabilizer.addImage(frames.get(0)));
    Thread.sleep(20);
    HostLog log = new HostLog();
    stabilizer.nativeDestroy();
    assertEquals(-1, stabilizer.addImage(frames.get(0)));
    stabilized.get();
    int late = waiting.get();
    assertTrue(late == 1 || late == -1);
    if (late == -1) assertTrue(log.contains("addImage: refused"), log.lines().toString());
    assertFalse(stabilizer.stabilize());
  }

  private void runOnEveryThread(Runnable body) throws Exception {
    List<Future<?>> running = new ArrayList<>();
    for (int i = 0; i < THREADS; i++) running.add(threads.submit(body));
    for (Future<?> each : running) each.get();
  }

  private static Bitmap newBitmap(int width, int height) {
    return Bitmap.createBitmap(width, height, Bitmap.Config.ARGB_8888);
  }

  private static int[] indices(int count) {
    int[] indices = new int[count];
    for (int i = 0; i < count; i++) indices[i] = i;
    return indices;
  }
}
