package mirroring;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

/** Closing a service while its thread is sending events, as an application does on its way out. */
@Timeout(value = 300, unit = TimeUnit.SECONDS)
class CloseTest {
  private static final int THREADS = 4;
  private static final int SESSIONS_PER_THREAD = 1_000;
  private static final int REPORTS = 1_000;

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
    // Closes came while the source was still reporting, so the race was run.
    int sessions = THREADS * SESSIONS_PER_THREAD;
    assertTrue(
        closedWhileSending.get() > sessions / 10, "closes among the reports: " + closedWhileSending);
  }

  /**
   * An application that mirrors to two screens closes both services when either reports an error:
   * when the network drops, each service's thread is in its listener, closing the other service.
   */
  @Test
  void listenersThatCloseEachOthersServiceGoOn() throws Exception {
    for (int round = 0; round < 20; round++) {
      JSkyraService[] services = new JSkyraService[2];
      CyclicBarrier bothInTheirListeners = new CyclicBarrier(2);
      CountDownLatch closed = new CountDownLatch(2);
      for (int i = 0; i < 2; i++) {
        int other = 1 - i;
        services[i] =
            new JSkyraService(
                new Context(),
                (event, value, second, surface) -> {
                  if (event != JSkyraService.EVENT_ERROR) return;
                  try {
                    bothInTheirListeners.await(30, TimeUnit.SECONDS);
                  } catch (Exception e) {
                    throw new AssertionError(e);
                  }
                  services[other].close();
                  closed.countDown();
                });
      }
      for (JSkyraService service : services) {
        service.createSource("wlan0", "tv", "{\"displayId\": 1, \"onStart\": [\"connected\", -5]}", 0);
      }
      assertTrue(closed.await(30, TimeUnit.SECONDS), "round " + round + ": the closes wait");
    }
  }

  /**
   * The listener of a service that the application dropped waits for another object to be
   * finalized, as one that waits for memory to be given back does. The finalizer must not be held
   * by the service meanwhile: the compiled dispatch no longer needs the service once it has called
   * the listener, so that the service could be finalized, and its finalizer wait for the event.
   */
  @Test
  void aListenerUnderWayKeepsItsDroppedServiceFromTheFinalizer() throws Exception {
    int interval = 50_000; // Events between tries, enough for the dispatch to be compiled.
    int tries = 3;
    AtomicReference<JSkyraService> held = new AtomicReference<>();
    AtomicInteger events = new AtomicInteger();
    List<Boolean> finalized = new ArrayList<>();
    CountDownLatch triesDone = new CountDownLatch(1);
    held.set(
        new JSkyraService(
            new Context(),
            (event, value, second, surface) -> {
              int count = events.incrementAndGet();
              if (count % interval != 0 || count > tries * interval) return;
              held.set(null);
              finalized.add(anotherObjectIsFinalized());
              if (count == tries * interval) triesDone.countDown();
            }));
    String reports = ", -1".repeat(tries * interval + 10);
    held.get().createSource("wlan0", "tv", "{\"onStart\": [\"connected\"" + reports + "]}", 0);
    // Without the service kept reachable, it is finalized in a try and sends no more events.
    assertTrue(triesDone.await(30, TimeUnit.SECONDS), "tries made: " + finalized);
    assertEquals(Collections.nCopies(tries, true), finalized);
  }

  private static boolean anotherObjectIsFinalized() {
    CountDownLatch finalized = new CountDownLatch(1);
    new Object() {
      @Override
      @SuppressWarnings("deprecation")
      protected void finalize() {
        finalized.countDown();
      }
    };
    try {
      for (int i = 0; i < 40; i++) {
        System.gc();
        if (finalized.await(50, TimeUnit.MILLISECONDS)) return true;
      }
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
    return false;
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
