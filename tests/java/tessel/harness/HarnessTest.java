package tessel.harness;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import org.junit.jupiter.api.Test;

/** Checks that each lane runs the JVM of its ABI and finds the lane's libraries. */
class HarnessTest {
    @Test
    void jvmMatchesTheLaneAbi() {
        String abi = System.getProperty("tessel.abi");
        assertNotNull(abi, "the runner passes -Dtessel.abi");
        String expectedModel = abi.equals("x86") ? "32" : "64";
        assertEquals(expectedModel, System.getProperty("sun.arch.data.model"));
        if (abi.equals("x86")) {
            assertEquals("i386", System.getProperty("os.arch"));
        }
    }

    @Test
    void baseLibraryLoads() {
        System.loadLibrary("tessel_base");
    }
}
