package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.os.Bundle;
import android.os.Parcelable;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import tessel.probe.NativeProbe;

/**
 * The JNITools toolbox: distances, coordinate dispatch, the print-log switch,
 * geometry strings decoded into the caller's Bundle and the request token.
 */
class JNIToolsEntryTest {
    // A one-part polyline in the geometry-string form: rectangle
    // (1000, 1990, 1010, 2000), points (1000, 2000) -> (1010, 1990).
    private static final String POLYLINE =
        ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;";

    @BeforeAll
    static void fillTheMethodCache() {
        assertEquals(1, JNITools.initClass(new Bundle()));
    }

    private static Bundle withGeometry(String text) {
        Bundle b = new Bundle();
        if (text != null) b.putString("strkey", text);
        return b;
    }

    private static Bundle item(Parcelable p) {
        ParcelItem item = assertInstanceOf(ParcelItem.class, p);
        assertNotNull(item.getBundle());
        return item.getBundle();
    }

    @Test
    void theTestEncoderWritesTheCodecExamples() {
        assertEquals(".=7////DHAAAAA;", GeoStrings.point(-5, 7));
        assertEquals(POLYLINE,
            GeoStrings.multi(2, new int[] {1000, 1990, 1010, 2000}, new int[] {1000, 2000, 1010, 1990}));
    }

    // --- GetDistanceByMC

    @Test
    void distanceOfAPointToItselfIsZero() {
        Bundle b = new Bundle();
        b.putDouble("x1", 12958000.0);
        b.putDouble("y1", 4825000.0);
        b.putDouble("x2", 12958000.0);
        b.putDouble("y2", 4825000.0);
        JNITools.GetDistanceByMC(b);
        assertEquals(0.0, b.getDouble("distance", -1.0));
    }

    @Test
    void distanceBetweenTwoMercatorPoints() {
        Bundle b = new Bundle();
        b.putDouble("x1", 12958000.0);
        b.putDouble("y1", 4825000.0);
        b.putDouble("x2", 12959000.0);
        b.putDouble("y2", 4825000.0);
        JNITools.GetDistanceByMC(b);
        double d = b.getDouble("distance", -1.0);
        // 1000 Mercator metres at about 40 degrees north are about 770 m.
        assertTrue(d > 700.0 && d < 800.0, "distance " + d);
    }

    @Test
    void distanceWithMissingKeysReadsZeros() {
        Bundle b = new Bundle();
        JNITools.GetDistanceByMC(b);
        assertEquals(0.0, b.getDouble("distance", -1.0));
    }

    // --- CoordinateEncryptMc / CoordinateEncryptEx

    @Test
    void encryptMcWritesMercatorThatMv09mcTurnsBack() {
        Bundle mc = new Bundle();
        assertEquals(1, JNITools.CoordinateEncryptMc(116.404f, 39.915f, mc));
        assertInstanceOf(Double.class, mc.get("x"));
        assertInstanceOf(Double.class, mc.get("y"));
        assertTrue(mc.getDouble("x") > 1.29e7 && mc.getDouble("x") < 1.30e7, "x " + mc.getDouble("x"));
        assertTrue(mc.getDouble("y") > 4.8e6 && mc.getDouble("y") < 4.9e6, "y " + mc.getDouble("y"));

        Bundle ll = new Bundle();
        assertEquals(1, JNITools.CoordinateEncryptEx(
            (float) mc.getDouble("x"), (float) mc.getDouble("y"), "mv09mc", ll));
        // float precision of metres: about 1e-5 degree
        assertEquals(116.404f, ll.getDouble("x"), 1e-4);
        assertEquals(39.915f, ll.getDouble("y"), 1e-4);
    }

    @Test
    void encryptExWgs84InAnyCaseIsTheWgsToMirvoShift() {
        float lng = 116.404f, lat = 39.915f;
        double[] expected = JNITools.wgsToMirvo(lat, lng);
        for (String type : List.of("wgs84", "WGS84", "Wgs84")) {
            Bundle b = new Bundle();
            assertEquals(1, JNITools.CoordinateEncryptEx(lng, lat, type, b), type);
            assertEquals(expected[1], b.getDouble("x"), 0.0, type);
            assertEquals(expected[0], b.getDouble("y"), 0.0, type);
        }
    }

    @Test
    void encryptExGcj02ShiftsInsideChina() {
        Bundle lower = new Bundle();
        Bundle upper = new Bundle();
        assertEquals(1, JNITools.CoordinateEncryptEx(116.41025f, 39.916409f, "gcj02", lower));
        assertEquals(1, JNITools.CoordinateEncryptEx(116.41025f, 39.916409f, "GCJ02", upper));
        assertEquals(lower.getDouble("x"), upper.getDouble("x"), 0.0);
        assertEquals(lower.getDouble("y"), upper.getDouble("y"), 0.0);
        assertNotEquals(116.41025f, lower.getDouble("x"), 1e-4);
        assertEquals(116.41025f, lower.getDouble("x"), 0.1);
        assertEquals(39.916409f, lower.getDouble("y"), 0.1);
    }

    @Test
    void encryptExMv09llUnknownOrNullTypeWritesTheOrigin() {
        for (String type : new String[] {"mv09ll", null, "", "xy99ll"}) {
            Bundle b = new Bundle();
            assertEquals(1, JNITools.CoordinateEncryptEx(116.404f, 39.915f, type, b), String.valueOf(type));
            assertEquals(0.0, b.getDouble("x", -1.0));
            assertEquals(0.0, b.getDouble("y", -1.0));
        }
    }

    // --- openLogEnable

    @Test
    void openLogEnableSwitchesTheFlagOnlyForWhichZero() {
        JNITools.openLogEnable(false, 0);
        assertEquals(0, NativeProbe.printLogFlag());
        JNITools.openLogEnable(true, 1);
        assertEquals(0, NativeProbe.printLogFlag());
        JNITools.openLogEnable(true, 0);
        assertEquals(1, NativeProbe.printLogFlag());
        JNITools.openLogEnable(false, -1);
        assertEquals(1, NativeProbe.printLogFlag());
        JNITools.openLogEnable(false, 0);
        assertEquals(0, NativeProbe.printLogFlag());
    }

    // --- TransGeoStr2Pt

    @Test
    void geoStrToPtWritesTheUnscaledFirstPointTruncated() {
        Bundle b = withGeometry(GeoStrings.point(1234567, -250));
        JNITools.TransGeoStr2Pt(b);
        assertInstanceOf(Integer.class, b.get("ptx"));
        assertEquals(12345, b.getInt("ptx"));
        assertEquals(-2, b.getInt("pty"));
    }

    @Test
    void geoStrToPtOfAPolylineTakesItsFirstPoint() {
        Bundle b = withGeometry(POLYLINE);
        JNITools.TransGeoStr2Pt(b);
        assertEquals(10, b.getInt("ptx"));
        assertEquals(20, b.getInt("pty"));
    }

    @Test
    void geoStrToPtOfAnEmptyMalformedOrMissingStringWritesZeros() {
        for (String text : new String[] {"", "not a geometry", ".=AB;", null}) {
            Bundle b = withGeometry(text);
            b.putInt("ptx", 99);
            b.putInt("pty", 99);
            JNITools.TransGeoStr2Pt(b);
            assertEquals(0, b.getInt("ptx", -1), String.valueOf(text));
            assertEquals(0, b.getInt("pty", -1), String.valueOf(text));
        }
    }

    // --- TransGeoStr2ComplexPt

    @Test
    void geoStrToComplexPtWritesThePolylineLayout() {
        Bundle b = withGeometry(POLYLINE);
        assertEquals(1, JNITools.TransGeoStr2ComplexPt(b));

        Parcelable[] lines = b.getParcelableArray("poly_line");
        assertNotNull(lines);
        assertInstanceOf(ParcelItem[].class, lines);
        assertEquals(1, lines.length);
        Parcelable[] points = item(lines[0]).getParcelableArray("point_array");
        assertNotNull(points);
        assertEquals(2, points.length);
        assertEquals(1000.0, item(points[0]).getDouble("ptx", -1));
        assertEquals(2000.0, item(points[0]).getDouble("pty", -1));
        assertEquals(1010.0, item(points[1]).getDouble("ptx", -1));
        assertEquals(1990.0, item(points[1]).getDouble("pty", -1));

        Bundle bound = b.getBundle("map_bound");
        assertNotNull(bound);
        Bundle ll = bound.getBundle("ll");
        Bundle ru = bound.getBundle("ru");
        assertNotNull(ll);
        assertNotNull(ru);
        assertEquals(10.0, ll.getDouble("ptx", -1), 1e-12);
        assertEquals(19.9, ll.getDouble("pty", -1), 1e-12);
        assertEquals(10.1, ru.getDouble("ptx", -1), 1e-12);
        assertEquals(20.0, ru.getDouble("pty", -1), 1e-12);

        assertInstanceOf(Double.class, b.get("type"));
        assertEquals(2.0, b.getDouble("type"));
    }

    @Test
    void geoStrToComplexPtKeepsEveryPartInOrder() {
        String polygon = GeoStrings.multi(3, new int[] {-500, -300, 70000, 90000},
            new int[] {0, 0, 10000, 0, 10000, 10000, 0, 0},
            new int[] {-500, -300, 70000, 90000});
        Bundle b = withGeometry(polygon);
        assertEquals(1, JNITools.TransGeoStr2ComplexPt(b));
        Parcelable[] lines = b.getParcelableArray("poly_line");
        assertEquals(2, lines.length);
        Parcelable[] first = item(lines[0]).getParcelableArray("point_array");
        Parcelable[] second = item(lines[1]).getParcelableArray("point_array");
        assertEquals(4, first.length);
        assertEquals(2, second.length);
        assertEquals(10000.0, item(first[2]).getDouble("ptx"));
        assertEquals(10000.0, item(first[2]).getDouble("pty"));
        assertEquals(70000.0, item(second[1]).getDouble("ptx"));
        assertEquals(-5.0, b.getBundle("map_bound").getBundle("ll").getDouble("ptx"), 1e-12);
        assertEquals(-3.0, b.getBundle("map_bound").getBundle("ll").getDouble("pty"), 1e-12);
        assertEquals(700.0, b.getBundle("map_bound").getBundle("ru").getDouble("ptx"), 1e-12);
        assertEquals(3.0, b.getDouble("type"));
    }

    @Test
    void geoStrToComplexPtOfALongPolylineKeepsEveryPoint() {
        int n = 5000;
        int[] part = new int[2 * n];
        for (int i = 0; i < n; i++) {
            part[2 * i] = 1000000 + 37 * i;
            part[2 * i + 1] = 2000000 - 11 * i;
        }
        int[] mbr = {1000000, 2000000 - 11 * (n - 1), 1000000 + 37 * (n - 1), 2000000};
        Bundle b = withGeometry(GeoStrings.multi(2, mbr, part));
        assertEquals(1, JNITools.TransGeoStr2ComplexPt(b));
        Parcelable[] points = item(b.getParcelableArray("poly_line")[0]).getParcelableArray("point_array");
        assertEquals(n, points.length);
        assertEquals(1000000.0 + 37.0 * (n - 1), item(points[n - 1]).getDouble("ptx"));
        assertEquals(2000000.0 - 11.0 * (n - 1), item(points[n - 1]).getDouble("pty"));
    }

    @Test
    void geoStrToComplexPtOfAPointHasOnePartOfOnePoint() {
        Bundle b = withGeometry(GeoStrings.point(1234567, -250));
        assertEquals(1, JNITools.TransGeoStr2ComplexPt(b));
        Parcelable[] lines = b.getParcelableArray("poly_line");
        assertEquals(1, lines.length);
        Parcelable[] points = item(lines[0]).getParcelableArray("point_array");
        assertEquals(1, points.length);
        assertEquals(1234567.0, item(points[0]).getDouble("ptx"));
        assertEquals(-250.0, item(points[0]).getDouble("pty"));
        assertEquals(1.0, b.getDouble("type"));
    }

    @Test
    void geoStrToComplexPtOfAnEmptyOrMalformedStringWritesOnlyZeroBoundAndType() {
        for (String text : new String[] {"", "garbage|x|y", ".=AB;", null}) {
            Bundle b = withGeometry(text);
            assertEquals(1, JNITools.TransGeoStr2ComplexPt(b), String.valueOf(text));
            assertFalse(b.containsKey("poly_line"), String.valueOf(text));
            Bundle bound = b.getBundle("map_bound");
            assertNotNull(bound, String.valueOf(text));
            for (String corner : new String[] {"ll", "ru"}) {
                assertEquals(0.0, bound.getBundle(corner).getDouble("ptx", -1));
                assertEquals(0.0, bound.getBundle(corner).getDouble("pty", -1));
            }
            assertEquals(0.0, b.getDouble("type", -1));
        }
    }

    // --- TransNodeStr2Pt

    @Test
    void nodeStrToPtWritesTheStoredFirstPointAsDoubles() {
        Bundle b = withGeometry(GeoStrings.point(1234567, -250));
        assertEquals(1, JNITools.TransNodeStr2Pt(b));
        assertInstanceOf(Double.class, b.get("ptx"));
        assertEquals(1234567.0, b.getDouble("ptx"));
        assertEquals(-250.0, b.getDouble("pty"));

        Bundle line = withGeometry(POLYLINE);
        assertEquals(1, JNITools.TransNodeStr2Pt(line));
        assertEquals(1000.0, line.getDouble("ptx"));
        assertEquals(2000.0, line.getDouble("pty"));
    }

    @Test
    void nodeStrToPtOfAnEmptyOrMalformedStringWritesNothing() {
        for (String text : new String[] {"", "garbage", null}) {
            Bundle b = withGeometry(text);
            int before = b.size();
            assertEquals(0, JNITools.TransNodeStr2Pt(b), String.valueOf(text));
            assertEquals(before, b.size());
        }
    }

    // --- GetToken

    @Test
    void tokenIs32LowercaseHexDigitsAndStableWithinItsWindow() {
        String first = JNITools.GetToken();
        String second = JNITools.GetToken();
        assertNotNull(first);
        assertTrue(first.matches("[0-9a-f]{32}"), first);
        if (!first.equals(second)) {
            // The calls straddled a window boundary; the next one is in the new window.
            assertEquals(second, JNITools.GetToken());
        }
    }

    // --- Null arguments

    @Test
    void nullBundlesChangeNothingAndThrowNothing() {
        JNITools.GetDistanceByMC(null);
        assertEquals(0, JNITools.CoordinateEncryptMc(1.0f, 2.0f, null));
        assertEquals(0, JNITools.CoordinateEncryptEx(1.0f, 2.0f, "wgs84", null));
        assertEquals(0, JNITools.CoordinateEncryptEx(1.0f, 2.0f, null, null));
        JNITools.TransGeoStr2Pt(null);
        assertEquals(0, JNITools.TransGeoStr2ComplexPt(null));
        assertEquals(0, JNITools.TransNodeStr2Pt(null));
    }

    @Test
    void resultsArriveInTheCallersBundleNextToItsOwnEntries() {
        Bundle b = withGeometry(POLYLINE);
        b.putString("mine", "kept");
        JNITools.TransGeoStr2Pt(b);
        assertEquals("kept", b.getString("mine"));
        assertEquals(POLYLINE, b.getString("strkey"));
        assertArrayEquals(new String[] {"strkey", "mine", "ptx", "pty"}, b.keySet().toArray(new String[0]));
    }

    // --- Threads

    @Test
    void entryPointsRunOnManyThreadsAtOnce() throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<String>> results = new ArrayList<>();
            for (int i = 0; i < 64; i++) {
                results.add(pool.submit(() -> {
                    Bundle b = withGeometry(POLYLINE);
                    assertEquals(1, JNITools.TransGeoStr2ComplexPt(b));
                    Bundle p = withGeometry(POLYLINE);
                    JNITools.TransGeoStr2Pt(p);
                    return item(b.getParcelableArray("poly_line")[0])
                        .getParcelableArray("point_array").length + ":" + p.getInt("ptx");
                }));
            }
            for (Future<String> f : results) assertEquals("2:10", f.get());
        } finally {
            pool.shutdownNow();
        }
    }
}
