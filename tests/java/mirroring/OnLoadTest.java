package mirroring;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.velmor.android.tarnel.brevin_mirroring.JSkyraService;
import java.util.List;
import org.junit.jupiter.api.Test;
import support.HostLog;

class OnLoadTest {
  private static final List<String> WRAPPERS =
      List.of(
          "MyMediaCodec",
          "MyMediaFormat",
          "MyAudioRecord",
          "MyContext",
          "MyDisplayManager",
          "MyVirtualDisplay",
          "MyWifiManager",
          "MyBundle");

  @Test
  void theFirstWrapperThatFailsRefusesTheLibrary() {
    for (int i = 0; i < WRAPPERS.size(); i++) {
      HostLog log = new HostLog();
      System.setProperty("skyra.failInit", WRAPPERS.get(i));
      assertThrows(UnsatisfiedLinkError.class, JSkyraService::loadLibrary);
      assertEquals(WRAPPERS.subList(0, i + 1), log.after("D/SkyraStack: InitClass "));
      assertEquals(
          List.of("ERROR: " + WRAPPERS.get(i) + " failed to initialize."),
          log.after("E/JSkyraService: "));
    }
    System.clearProperty("skyra.failInit");
    JSkyraService.loadLibrary();
  }
}
