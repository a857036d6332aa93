package com.mirvo.tesselplatform.comjni.util;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import android.os.Bundle;
import com.mirvo.tesselplatform.comjni.tools.JNITools;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import tessel.probe.NativeProbe;

/** JNISysOSAPI: the device facts copied into the native system-information bundle. */
class JNISysOSAPITest {
    private static final List<String> STRING_KEYS = List.of(
        "cpu", "resid", "channel", "glr", "glv", "mb", "sv", "os",
        "net", "pcn", "appid", "uid", "cuid");
    private static final List<String> INT_KEYS = List.of("dpi_x", "dpi_y", "screen_x", "screen_y");

    @BeforeAll
    static void fillTheMethodCache() {
        assertEquals(1, JNITools.initClass(new Bundle()));
    }

    @AfterEach
    void dropTheBundle() {
        JNISysOSAPI.unInit();
    }

    /** The native bundle as a Java bundle (ints arrive as doubles), or null when there is none. */
    private static Bundle nativeInfo() {
        Bundle out = new Bundle();
        int size = NativeProbe.sysInfoInto(out);
        if (size < 0) return null;
        assertEquals(size, out.size());
        return out;
    }

    @Test
    void missingKeysBecomeEmptyStringsAndZerosWithoutToken() {
        Bundle facts = new Bundle();
        facts.putString("cpu", "x86");
        facts.putInt("dpi_x", 320);
        JNISysOSAPI.init(facts);

        Bundle info = nativeInfo();
        assertNotNull(info, "init made a bundle");
        assertEquals("x86", info.getString("cpu"));
        assertEquals(320.0, info.getDouble("dpi_x", -1));
        for (String key : STRING_KEYS) {
            if (!key.equals("cpu")) assertEquals("", info.getString(key), key);
        }
        for (String key : INT_KEYS) {
            if (!key.equals("dpi_x")) assertEquals(0.0, info.getDouble(key, -1), key);
        }
        assertFalse(info.containsKey("token"));
        assertEquals(17, info.size());
    }

    @Test
    void everyFactIsCopied() {
        Bundle facts = new Bundle();
        int n = 0;
        for (String key : STRING_KEYS) facts.putString(key, key + "-value-中文");
        for (String key : INT_KEYS) facts.putInt(key, 100 + n++);
        facts.putString("token", "t0k3n");
        facts.putString("unrelated", "ignored");
        JNISysOSAPI.init(facts);

        Bundle info = nativeInfo();
        assertNotNull(info);
        for (String key : STRING_KEYS) assertEquals(key + "-value-中文", info.getString(key), key);
        n = 0;
        for (String key : INT_KEYS) assertEquals(100.0 + n++, info.getDouble(key, -1), key);
        assertEquals("t0k3n", info.getString("token"));
        assertFalse(info.containsKey("unrelated"));
        assertEquals(18, info.size());
    }

    @Test
    void anEmptyTokenIsLeftOut() {
        Bundle facts = new Bundle();
        facts.putString("token", "");
        JNISysOSAPI.init(facts);
        Bundle info = nativeInfo();
        assertNotNull(info);
        assertFalse(info.containsKey("token"));
        assertEquals(17, info.size());
    }

    @Test
    void valuesOfTheWrongTypeReadAsDefaults() {
        Bundle facts = new Bundle();
        facts.putInt("cpu", 5);
        facts.putString("dpi_x", "320");
        facts.putDouble("screen_x", 1080.0);
        JNISysOSAPI.init(facts);
        Bundle info = nativeInfo();
        assertNotNull(info);
        assertEquals("", info.getString("cpu"));
        assertEquals(0.0, info.getDouble("dpi_x", -1));
        assertEquals(0.0, info.getDouble("screen_x", -1));
    }

    @Test
    void updateReplacesOrAddsOneString() {
        Bundle facts = new Bundle();
        facts.putString("net", "4g");
        JNISysOSAPI.init(facts);
        JNISysOSAPI.update("net", "wifi");
        JNISysOSAPI.update("extra", "added");
        Bundle info = nativeInfo();
        assertNotNull(info);
        assertEquals("wifi", info.getString("net"));
        assertEquals("added", info.getString("extra"));
        assertEquals(18, info.size());
    }

    @Test
    void initAgainReplacesTheWholeBundle() {
        Bundle first = new Bundle();
        first.putString("cpu", "x86");
        JNISysOSAPI.init(first);
        JNISysOSAPI.update("extra", "added");
        JNISysOSAPI.init(new Bundle());
        Bundle info = nativeInfo();
        assertNotNull(info);
        assertEquals("", info.getString("cpu"));
        assertFalse(info.containsKey("extra"));
    }

    @Test
    void unInitDropsTheBundleAndUpdateThenChangesNothing() {
        JNISysOSAPI.init(new Bundle());
        assertNotNull(nativeInfo());
        JNISysOSAPI.unInit();
        assertNull(nativeInfo());
        JNISysOSAPI.update("net", "wifi");
        assertNull(nativeInfo());
        JNISysOSAPI.unInit();
        assertNull(nativeInfo());
    }

    @Test
    void createDoesNothing() {
        JNISysOSAPI.create();
        assertNull(nativeInfo());
        JNISysOSAPI.init(new Bundle());
        JNISysOSAPI.create();
        assertNotNull(nativeInfo());
    }

    @Test
    void nullArguments() {
        JNISysOSAPI.init(null);  // no bundle yet: still none
        assertNull(nativeInfo());
        JNISysOSAPI.update(null, null);
        assertNull(nativeInfo());

        Bundle facts = new Bundle();
        facts.putString("cpu", "x86");
        JNISysOSAPI.init(facts);
        JNISysOSAPI.init(null);  // keeps the present bundle
        JNISysOSAPI.update(null, "ignored");
        JNISysOSAPI.update("cpu", null);
        Bundle info = nativeInfo();
        assertNotNull(info);
        assertEquals("", info.getString("cpu"));
        assertEquals(17, info.size());
    }
}
