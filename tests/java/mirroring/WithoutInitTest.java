package mirroring;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.content.Context;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraLogger;
import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.io.FileOutputStream;
import java.lang.reflect.Field;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import support.HostLog;

/** The library loaded as any other, without JSkyraService.loadLibrary(). */
class WithoutInitTest {
  static {
    System.loadLibrary("jskyraservice");
  }

  @Test
  void servicesAndLogsWorkFromTheFirstCall(@TempDir Path folder) throws Exception {
    BlockingQueue<String> events = new LinkedBlockingQueue<>();
    try (JSkyraService service =
            new JSkyraService(new Context(), (event, first, second, surface) -> events.add(
                event + " " + first));
        JSkyraLogger logger = new JSkyraLogger(new Context(), "log")) {
      service.setLogger(logger);
      service.disconnect();
      assertEquals("1 -38", events.poll(30, TimeUnit.SECONDS));
      try (FileOutputStream file = new FileOutputStream(folder.resolve("log").toFile())) {
        assertTrue(logger.collectData(file.getFD()));
      }
    }
    assertTrue(Files.exists(folder.resolve("log")));
  }

  @Test
  void releasedPeersAreRefused() throws Exception {
    HostLog log = new HostLog();
    JSkyraService service = new JSkyraService(new Context(), (event, first, second, surface) -> {});
    Field context = JSkyraService.class.getDeclaredField("mNativeContext");
    context.setAccessible(true);
    long stale = context.getLong(service);
    service.close();
    service.close();
    assertThrows(IllegalStateException.class, service::disconnect);
    // Even the old address, put back, names nothing now.
    context.setLong(service, stale);
    assertThrows(IllegalStateException.class, service::disconnect);
    assertTrue(log.contains("refused the handle"));
    context.setLong(service, 0);
  }
}
