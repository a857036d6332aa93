package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.os.Bundle;
import com.mirvo.tesselplatform.comjni.util.JNIDigest;
import com.mirvo.tesselplatform.comjni.util.JNISysOSAPI;
import org.junit.jupiter.api.Test;
import tessel.probe.NativeProbe;

/**
 * The entry points before JNITools.initClass (this class runs in its own JVM
 * and never calls it): those that need the Java method cache write nothing
 * and return 0; the others work as usual.
 */
class JNIToolsWithoutCacheTest {
    private static Bundle full() {
        Bundle b = new Bundle();
        b.putString("strkey", GeoStrings.point(1234567, -250));
        b.putDouble("x1", 1.0);
        b.putDouble("y1", 2.0);
        b.putDouble("x2", 3.0);
        b.putDouble("y2", 4.0);
        return b;
    }

    @Test
    void bundleEntryPointsWriteNothing() {
        Bundle b = full();
        int before = b.size();
        JNITools.GetDistanceByMC(b);
        assertEquals(0, JNITools.CoordinateEncryptMc(116.404f, 39.915f, b));
        assertEquals(0, JNITools.CoordinateEncryptEx(116.404f, 39.915f, "wgs84", b));
        JNITools.TransGeoStr2Pt(b);
        assertEquals(0, JNITools.TransGeoStr2ComplexPt(b));
        assertEquals(0, JNITools.TransNodeStr2Pt(b));
        assertEquals(before, b.size());
    }

    @Test
    void systemInformationStaysAbsent() {
        Bundle facts = new Bundle();
        facts.putString("cpu", "x86");
        JNISysOSAPI.init(facts);
        assertEquals(-1, NativeProbe.sysInfoInto(new Bundle()));
        JNISysOSAPI.update("cpu", "arm");
        assertEquals(-1, NativeProbe.sysInfoInto(new Bundle()));
        JNISysOSAPI.unInit();
    }

    @Test
    void entryPointsWithoutBundlesStillWork() {
        String token = JNITools.GetToken();
        assertNotNull(token);
        assertTrue(token.matches("[0-9a-f]{32}"), token);
        JNITools.openLogEnable(true, 0);
        assertEquals(1, NativeProbe.printLogFlag());
        JNITools.openLogEnable(false, 0);
        assertEquals("a%20b%26c", JNIDigest.encodeUrlParamsValue("a b&c"));
        assertEquals("900150983cd24fb0d6963f7d28e17f72", JNIDigest.digest("abc"));
        assertEquals(NativeProbe.sign("b=2&a=1"), JNIDigest.getSignDigestString("b=2&a=1"));
    }
}
