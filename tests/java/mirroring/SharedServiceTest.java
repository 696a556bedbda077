package mirroring;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraLogger;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.io.FileOutputStream;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.api.io.TempDir;

/** One service and one logger that the threads of an application share, and release meanwhile. */
@Timeout(value = 120, unit = TimeUnit.SECONDS)
class SharedServiceTest {
  private static final int THREADS = 4;
  private static final int CALLS = 200;

  private final AtomicInteger connected = new AtomicInteger();
  private final AtomicInteger disconnected = new AtomicInteger();
  private final Set<Thread> eventThreads = ConcurrentHashMap.newKeySet();

  @BeforeAll
  static void load() {
    JSkyraService.loadLibrary();
  }

  // Every call is posted to the service's one thread, or refused while a session holds the slot
  // or once the service is released.
  @Test
  void threadsThatShareAServiceAndReleaseItMeanwhileAreServedInTurn() throws Exception {
    JSkyraService service = new JSkyraService(new Context(), this::onEvent);
    JSkyraLogger logger = new JSkyraLogger(new Context(), "shared");
    AtomicInteger refused = new AtomicInteger();
    AtomicInteger created = new AtomicInteger();
    onEveryThread(
        thread -> {
          for (int i = 0; i < CALLS; i++) {
            try {
              if (thread == 0 && i == CALLS / 2) service.close();
              switch ((thread + i) % 4) {
                case 0 -> {
                  service.createSource("wlan0", "tv", "{\"displayId\": 3}", 0);
                  created.incrementAndGet();
                }
                case 1 -> service.setParameters(true, "{\"rate\": 30}");
                case 2 -> service.disconnect();
                default -> service.setLogger(logger);
              }
            } catch (IllegalStateException | IllegalArgumentException expected) {
              refused.incrementAndGet();
            }
          }
        });
    assertThrows(IllegalStateException.class, service::disconnect);
    assertTrue(refused.get() > 0);
    logger.close();
    assertTrue(eventThreads.size() <= 1);
    for (Thread looper : eventThreads) {
      looper.join(30_000);
      assertFalse(looper.isAlive());
    }
    // Each session that was let start ends, unless the release cut it short, after which no
    // events come; a disconnect may overtake its connection. A session frees its slot before it
    // reports its end, so the release may fall between the two, with the next session started:
    // then the last two sessions go unreported.
    String counts = created + " created, " + connected + " connected, " + disconnected + " ended";
    int open = created.get() - disconnected.get();
    assertTrue(open >= 0 && open <= 2, counts);
    assertTrue(connected.get() <= created.get(), counts);
  }

  @Test
  void threadsThatShareALoggerAndCloseItMeanwhileEachWriteOrAreRefused(@TempDir Path folder)
      throws Exception {
    JSkyraLogger logger = new JSkyraLogger(new Context(), "shared");
    AtomicInteger written = new AtomicInteger();
    onEveryThread(
        thread -> {
          try (FileOutputStream stream =
              new FileOutputStream(folder.resolve("log" + thread).toFile())) {
            for (int i = 0; i < CALLS; i++) {
              if (thread == 0 && i == CALLS / 2) logger.close();
              try {
                if (logger.collectData(stream.getFD())) written.incrementAndGet();
              } catch (IllegalStateException afterClose) {
                // Refused: the logger has gone.
              }
            }
          }
        });
    assertTrue(written.get() >= CALLS / 2, "written " + written);
    assertThrows(IllegalStateException.class, () -> logger.collectData(null));
  }

  private interface Body {
    void run(int thread) throws Exception;
  }

  private static void onEveryThread(Body body) throws Exception {
    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    CyclicBarrier start = new CyclicBarrier(THREADS);
    List<Future<?>> running = new ArrayList<>();
    for (int t = 0; t < THREADS; t++) {
      final int thread = t;
      running.add(
          pool.submit(
              () -> {
                start.await();
                body.run(thread);
                return null;
              }));
    }
    for (Future<?> each : running) each.get();
    pool.shutdown();
  }

  private void onEvent(int event, int first, int second, android.view.Surface surface) {
    eventThreads.add(Thread.currentThread());
    if (event == JSkyraService.EVENT_CONNECTED) connected.incrementAndGet();
    if (event == JSkyraService.EVENT_DISCONNECTED) disconnected.incrementAndGet();
  }
}
