package mirroring;

import static com.velmor.android.tarnel.brevin_mirroring.JSkyraService.FLAG_TDLS;
import static java.lang.Thread.currentThread;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import android.view.Surface;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraLogger;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.lang.ref.Reference;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Queue;
import java.util.Set;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import support.HostLog;

class SessionTest {
  private static final String IGNORED = "ignoring setParameters() when not connected";

  private final HostLog log = new HostLog();
  private final BlockingQueue<String> events = new LinkedBlockingQueue<>();
  private final Set<Thread> eventThreads = ConcurrentHashMap.newKeySet();

  /** Each runs inside the next callback, while the service can handle nothing else. */
  private final Queue<Runnable> reactions = new ConcurrentLinkedQueue<>();

  private final JSkyraService service = new JSkyraService(new Context(), this::onEvent);

  @BeforeAll
  static void load() {
    JSkyraService.loadLibrary();
  }

  @AfterEach
  void allEventsCameFromOneThreadWhichEndsWithTheService() throws Exception {
    service.close();
    assertTrue(eventThreads.size() <= 1);
    for (Thread looper : eventThreads) {
      assertNotEquals(Thread.currentThread(), looper);
      looper.join(30_000);
      assertFalse(looper.isAlive());
    }
    assertEquals(List.of(), List.copyOf(events));
  }

  @Test
  void aSourceSessionCallsTheStackInOrder() throws Exception {
    service.createSource("wlan0", "tv", "{\"displayId\": 7}", FLAG_TDLS | 1);
    expect("connected 7 0");
    service.setParameters(false, "{\"for\": \"sink\"}");
    service.setParameters(true, "{\"rate\": 30}");
    service.disconnect();
    expect("disconnected 0 0");
    expectCalls(
        "setTdlsEnabled tv true",
        "ANetworkSession::start",
        "SkyraSource 2147483649",
        "SkyraSource::start wlan0 tv",
        "SkyraSource::setParameters {\"rate\":30}",
        "SkyraSource::stop",
        "~SkyraSource",
        "setTdlsEnabled tv false",
        "ANetworkSession::stop",
        "~ANetworkSession");
  }

  @Test
  void aSinkSessionNeverTouchesTheDirectLink() throws Exception {
    service.createSink("wlan0", "phone", "{}", new Surface(), FLAG_TDLS);
    expect("connected 0 0");
    service.setParameters(true, "{}");
    service.setParameters(false, "{\"reports\": [\"stopped\"]}");
    expect("disconnected 0 0");
    expectCalls(
        "ANetworkSession::start",
        "SkyraSink",
        "SkyraSink::start wlan0 phone",
        "SkyraSink::setParameters {\"reports\":[\"stopped\"]}",
        "~SkyraSink",
        "ANetworkSession::stop",
        "~ANetworkSession");
  }

  @Test
  void aSourceWithoutADisplayHandsOverItsSurface() throws Exception {
    service.createSource("wlan0", "tv", "{\"width\": 640, \"height\": 480}", 0);
    expect("connected 640 480 surface");
  }

  @Test
  void whileIdleRequestsAreRefused() throws Exception {
    service.setParameters(true, "{}");
    service.disconnect();
    expect("error -38 0");
    assertEquals(List.of(IGNORED), log.after("W/JSkyraService: "));
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void aSessionCanEndByItselfWhileConnecting(boolean source) throws Exception {
    create(source, "{\"onStart\": [-5, \"stopped\"]}");
    expect("error -5 0", "disconnected 0 0");
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void errorsAndSecondConnectionsLeaveASessionConnected(boolean source) throws Exception {
    create(source, "{\"displayId\": 0, \"onStart\": [-5, \"connected\", \"connected\", -6]}");
    expect("error -5 0", "connected 0 0", "error -6 0");
    assertThrows(IllegalStateException.class, () -> create(source, "{}"));
    service.setParameters(source, "{\"reports\": [-7]}");
    expect("error -7 0");
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void aDisconnectOvertakesAConnection(boolean source) throws Exception {
    reactions.add(
        () -> {
          service.setParameters(source, "{}");
          service.disconnect();
          service.setParameters(source, "{}");
          service.disconnect();
        });
    create(source, "{\"onStart\": [-1], \"onStop\": [\"connected\", -2, \"stopped\"]}");
    expect("error -1 0", "error -115 0", "error -2 0", "disconnected 0 0");
    assertEquals(List.of(IGNORED, IGNORED), log.after("W/JSkyraService: "));
  }

  @Test
  void theDisconnectedCallbackCanStartTheNextSession() throws Exception {
    reactions.add(() -> create(false, "{}"));
    create(true, "{\"onStart\": [\"stopped\"]}");
    expect("disconnected 0 0", "connected 0 0");
  }

  @Test
  void aListenerThatThrowsDoesNotDisturbLaterEvents() throws Exception {
    reactions.add(
        () -> {
          throw new ArithmeticException("thrown on purpose");
        });
    create(false, "{\"onStart\": [\"connected\", \"stopped\"]}");
    expect("connected 0 0", "disconnected 0 0");
    assertTrue(log.contains("The listener of event 2 threw"));
  }

  @ParameterizedTest
  @ValueSource(strings = {"close", "finalize"})
  void releasingTheServiceEndsItsSession(String release) throws Exception {
    service.createSource("wlan0", "tv", "{\"displayId\": 1}", FLAG_TDLS);
    expect("connected 1 0");
    HostLog ending = new HostLog();
    call(service, release);
    eventThreads.iterator().next().join(30_000);
    assertEquals(
        List.of(
            "SkyraSource::stop",
            "~SkyraSource",
            "setTdlsEnabled tv false",
            "ANetworkSession::stop",
            "~ANetworkSession"),
        ending.after("D/SkyraStack: "));
    assertThrows(IllegalStateException.class, service::disconnect);
  }

  // A close waits for an event that is under way, but not for the one from which it is called.
  @Test
  void theListenerCanCloseItsServiceAndHearsNoMore() throws Exception {
    CountDownLatch closed = new CountDownLatch(1);
    reactions.add(
        () -> {
          service.close();
          closed.countDown();
        });
    create(true, "{\"displayId\": 1, \"onStart\": [\"connected\", -1, -2]}");
    expect("connected 1 0");
    assertTrue(closed.await(30, TimeUnit.SECONDS));
    assertThrows(IllegalStateException.class, service::disconnect);
    // The errors that follow reach no one, and the thread ends (see the check after each test).
  }

  @Test
  void aServiceDroppedDuringASessionIsFinalizedAndTakesItsThreadAlong() throws Exception {
    HostLog ending = new HostLog();
    List<Thread> loopers = new ArrayList<>();
    for (int i = 0; i < 3; i++) {
      loopers.add(startASessionAndDropTheService());
    }
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
    while (loopers.stream().anyMatch(Thread::isAlive) && System.nanoTime() < deadline) {
      System.gc();
      System.runFinalization();
      loopers.get(0).join(50);
    }
    // The thread ends with the peer that owns it.
    assertTrue(loopers.stream().noneMatch(Thread::isAlive), "a dropped service's thread still runs");
    List<String> calls = ending.after("D/SkyraStack: ");
    assertEquals(3, calls.stream().filter("SkyraSource::stop"::equals).count());
    assertEquals(3, calls.stream().filter("~ANetworkSession"::equals).count());
  }

  /** The service's thread, once the session is connected. */
  private static Thread startASessionAndDropTheService() throws InterruptedException {
    BlockingQueue<Thread> looper = new LinkedBlockingQueue<>();
    JSkyraService dropped =
        new JSkyraService(new Context(), (event, first, second, surface) -> looper.add(currentThread()));
    dropped.createSource("wlan0", "tv", "{\"displayId\": 1}", 0);
    Thread thread = looper.poll(30, TimeUnit.SECONDS);
    Reference.reachabilityFence(dropped);
    assertNotNull(thread);
    return thread;
  }

  @Test
  void misuseThrowsAndStartsNothing() throws Exception {
    List<Executable> misuses =
        List.of(
            () -> service.createSink("wlan0", "tv", "{}", null, 0),
            () -> service.createSource(null, "tv", "{}", 0),
            () -> create(true, "{"),
            () -> create(true, "[1]"),
            () -> service.setParameters(true, null),
            () -> service.setParameters(true, "3"),
            () -> new JSkyraLogger(new Context(), null));
    misuses.forEach(misuse -> assertThrows(IllegalStateException.class, misuse));
    assertThrows(IllegalArgumentException.class, () -> service.setLogger(null));
    assertTrue(log.contains("Failed to parse JSON config, syntax error or config is not a JSON"));
    assertTrue(log.contains("Failed to parse JSON params, syntax error or params is not a JSON"));
    create(false, "{}");
    expect("connected 0 0");
  }

  @ParameterizedTest
  @ValueSource(strings = {"close", "finalize"})
  void theLoggerWritesWhatASourceReported(String release, @TempDir Path folder) throws Exception {
    JSkyraLogger logger = new JSkyraLogger(new Context(), "casting");
    service.setLogger(logger);
    create(true, "{\"onStart\": [-9, \"stopped\"]}");
    expect("error -9 0", "disconnected 0 0");

    Path file = folder.resolve("events");
    try (FileOutputStream stream = new FileOutputStream(file.toFile())) {
      assertTrue(logger.collectData(stream.getFD()));
    }
    assertEquals(List.of("casting", "-9", "\"stopped\""), Files.readAllLines(file));

    assertFalse(logger.collectData(new FileDescriptor()));
    assertEquals(List.of("Failed to write log (-9)"), log.after("E/JSkyraLogger: "));
    assertThrows(IllegalArgumentException.class, () -> logger.collectData(null));
    call(logger, release);
    assertThrows(IllegalStateException.class, () -> logger.collectData(FileDescriptor.out));
    assertThrows(IllegalArgumentException.class, () -> service.setLogger(logger));
  }

  @Test
  void textBeyondSixteenBitsCrossesAsUtf8(@TempDir Path folder) throws Exception {
    JSkyraLogger logger = new JSkyraLogger(new Context(), "casting 📺, half \uD83D of a pair");
    service.setLogger(logger);
    service.createSource("wlan0", "tv 📺", "{\"displayId\": 7, \"name\": \"📺\"}", 0);
    expect("connected 7 0");
    service.setParameters(true, "{\"title\": \"📢\"}");
    service.disconnect();
    expect("disconnected 0 0");
    List<String> calls = log.after("D/SkyraStack: ");
    assertTrue(calls.contains("SkyraSource::start wlan0 tv 📺"), calls.toString());
    assertTrue(calls.contains("SkyraSource::setParameters {\"title\":\"📢\"}"), calls.toString());

    Path file = folder.resolve("events");
    try (FileOutputStream stream = new FileOutputStream(file.toFile())) {
      assertTrue(logger.collectData(stream.getFD()));
    }
    // Read strictly as UTF-8.
    assertEquals("casting 📺, half \uFFFD of a pair", Files.readAllLines(file).get(0));
  }

  // The stack takes a name as zero-terminated text, so a U+0000 in it crosses as C0 80, and the
  // name arrives whole.
  @Test
  void aNameWithACharacterZeroCrossesWhole(@TempDir Path folder) throws Exception {
    JSkyraLogger logger = new JSkyraLogger(new Context(), "cast\u0000ing");
    service.setLogger(logger);
    service.createSource("wlan\u00000", "t\u0000v", "{\"displayId\": 7}", 0);
    expect("connected 7 0");
    service.disconnect();
    expect("disconnected 0 0");
    List<String> calls = log.after("D/SkyraStack: ");
    assertTrue(calls.contains("SkyraSource::start wlan\uFFFD\uFFFD0 t\uFFFD\uFFFDv"), calls.toString());

    Path file = folder.resolve("events");
    try (FileOutputStream stream = new FileOutputStream(file.toFile())) {
      assertTrue(logger.collectData(stream.getFD()));
    }
    byte[] bytes = Files.readAllBytes(file);
    byte[] name = {'c', 'a', 's', 't', (byte) 0xC0, (byte) 0x80, 'i', 'n', 'g', '\n'};
    assertArrayEquals(name, Arrays.copyOf(bytes, name.length));
  }

  /** Calls a method without arguments, also the finalizer that the collector would call. */
  private static void call(Object peer, String method) throws Exception {
    Method release = peer.getClass().getDeclaredMethod(method);
    release.setAccessible(true);
    release.invoke(peer);
  }

  private void create(boolean source, String config) {
    if (source) {
      service.createSource("wlan0", "tv", config, 0);
    } else {
      service.createSink("wlan0", "tv", config, new Surface(), 0);
    }
  }

  private void onEvent(int event, int first, int second, Surface surface) {
    eventThreads.add(Thread.currentThread());
    String name = List.of("error", "connected", "disconnected").get(event - 1);
    Runnable reaction = reactions.poll();
    events.add(name + " " + first + " " + second + (surface != null ? " surface" : ""));
    if (reaction != null) {
      reaction.run();
    }
  }

  private void expect(String... expected) throws InterruptedException {
    for (String event : expected) {
      assertEquals(event, events.poll(30, TimeUnit.SECONDS));
    }
  }

  private void expectCalls(String... calls) {
    assertEquals(List.of(calls), log.after("D/SkyraStack: "));
  }
}
