package mirroring;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Closing a service while its thread is sending events, as an application does on its way out. */
@Timeout(value = 300, unit = TimeUnit.SECONDS)
class CloseTest {
  private static final int THREADS = 4;
  private static final int SESSIONS_PER_THREAD = 1_000;
  private static final int REPORTS = 200;

  /** After the connection the source goes on reporting, so that a close lands among the reports. */
  private static final String BUSY_SOURCE;

  static {
    StringBuilder reports = new StringBuilder("\"connected\"");
    for (int i = 1; i <= REPORTS; i++) reports.append(", -").append(i);
    BUSY_SOURCE = "{\"displayId\": 1, \"onStart\": [" + reports + "]}";
  }

  private final AtomicInteger late = new AtomicInteger();
  private final AtomicInteger closedWhileSending = new AtomicInteger();

  @BeforeAll
  static void load() {
    JSkyraService.loadLibrary();
  }

  @Test
  void noEventBeginsOnceCloseHasReturned() throws Exception {
    ExecutorService pool = Executors.newFixedThreadPool(THREADS);
    try {
      List<Future<?>> threads = new ArrayList<>();
      for (int i = 0; i < THREADS; i++) {
        threads.add(
            pool.submit(
                () -> {
                  for (int j = 0; j < SESSIONS_PER_THREAD; j++) closeAfterTheFirstEvent();
                  return null;
                }));
      }
      for (Future<?> thread : threads) thread.get();
    } finally {
      pool.shutdown();
    }
    assertEquals(0, late.get(), "events that began after close() returned");
    // Most closes came while the source was still reporting, so the race was run.
    int sessions = THREADS * SESSIONS_PER_THREAD;
    assertTrue(
        closedWhileSending.get() > sessions / 2, "closes among the reports: " + closedWhileSending);
  }

  private void closeAfterTheFirstEvent() throws InterruptedException {
    CountDownLatch first = new CountDownLatch(1);
    AtomicBoolean closed = new AtomicBoolean();
    AtomicInteger events = new AtomicInteger();
    JSkyraService service =
        new JSkyraService(
            new Context(),
            (event, value, second, surface) -> {
              if (closed.get()) late.incrementAndGet();
              events.incrementAndGet();
              first.countDown();
            });
    service.createSource("wlan0", "tv", BUSY_SOURCE, 0);
    assertTrue(first.await(30, TimeUnit.SECONDS));
    service.close();
    closed.set(true);
    // An event that the close let through would have begun by now.
    Thread.sleep(1);
    if (events.get() <= REPORTS) closedWhileSending.incrementAndGet();
  }
}
