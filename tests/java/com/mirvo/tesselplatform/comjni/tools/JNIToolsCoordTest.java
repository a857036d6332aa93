package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/** wgsToMirvo, gcjToMirvo and mirvoToGcj: latitude first in and out. */
class JNIToolsCoordTest {
    private static final double BEIJING_LAT = 39.915;
    private static final double BEIJING_LNG = 116.404;

    private static void assertPosition(double lat, double lng, double[] actual, double delta) {
        assertNotNull(actual);
        assertEquals(2, actual.length);
        assertEquals(lat, actual[0], delta, "latitude");
        assertEquals(lng, actual[1], delta, "longitude");
    }

    @Test
    void wgsToMirvoShiftsBeijing() {
        assertPosition(39.922704, 116.416633,
                JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG), 5e-7);
    }

    @Test
    void gcjToMirvoShiftsTheGcjPosition() {
        assertPosition(39.922704, 116.416633, JNITools.gcjToMirvo(39.916409, 116.410250), 2e-6);
    }

    @Test
    void mirvoToGcjUndoesGcjToMirvoInsideTheBoxes() {
        double[] mv = JNITools.gcjToMirvo(39.916409, 116.410250);
        assertPosition(39.916409, 116.410250, JNITools.mirvoToGcj(mv[0], mv[1]), 2.5e-6);
        double[] shanghai = JNITools.gcjToMirvo(31.2304, 121.4737);
        assertPosition(31.2304, 121.4737, JNITools.mirvoToGcj(shanghai[0], shanghai[1]), 2.5e-6);
    }

    @Test
    void mirvoToGcjInvertsTheFadingZone() {
        // Just north of the Mongolian border: outside the boxes, inside the
        // fading zone, so the numeric inverse runs.
        double[] mv = JNITools.gcjToMirvo(42.85, 107.7);
        double[] gcj = JNITools.mirvoToGcj(mv[0], mv[1]);
        assertPosition(42.85, 107.7, gcj, 1e-5);
    }

    @Test
    void positionsOutsideTheBoundsComeBackUnchanged() {
        double[][] places = {{48.85, 2.35}, {40.7128, -74.006}, {-33.8688, 151.2093}};
        for (double[] p : places) {
            double[] expected = {p[0], p[1]};
            assertArrayEquals(expected, JNITools.wgsToMirvo(p[0], p[1]), 0.0);
            assertArrayEquals(expected, JNITools.gcjToMirvo(p[0], p[1]), 0.0);
            assertArrayEquals(expected, JNITools.mirvoToGcj(p[0], p[1]), 0.0);
        }
    }

    @Test
    void argumentsAreLatitudeFirst() {
        // Swapped, Beijing's numbers lie outside every bound (latitude 116).
        assertArrayEquals(new double[] {BEIJING_LNG, BEIJING_LAT},
                JNITools.wgsToMirvo(BEIJING_LNG, BEIJING_LAT), 0.0);
    }

    @Test
    void everyCallReturnsANewArray() {
        double[] a = JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG);
        double[] b = JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG);
        assertNotSame(a, b);
        assertArrayEquals(a, b, 0.0);
        a[0] = 0.0;
        assertArrayEquals(b, JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG), 0.0);
    }

    @Test
    void anyThreadMayCall() throws Exception {
        double[] expected = JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG);
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            List<Future<Boolean>> results = new ArrayList<>();
            for (int t = 0; t < 4; t++) {
                results.add(pool.submit(() -> {
                    for (int i = 0; i < 500; i++) {
                        double[] r = JNITools.wgsToMirvo(BEIJING_LAT, BEIJING_LNG);
                        if (r[0] != expected[0] || r[1] != expected[1]) return false;
                    }
                    return true;
                }));
            }
            for (Future<Boolean> f : results) {
                assertEquals(Boolean.TRUE, f.get());
            }
        } finally {
            pool.shutdown();
        }
    }
}
