package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.os.Bundle;
import android.os.Parcelable;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** JNITools.initClass and the conversions that need the filled cache. */
class JniClassCacheTest {
    private static final int ALL_BUNDLE_GLOBALS = (1 << 12) - 1;

    @BeforeAll
    static void fillCache() {
        assertEquals(1, JNITools.initClass(new Bundle()));
    }

    @Test
    void initClassFillsEveryGlobal() {
        int state = JniTestNatives.cacheState();
        assertEquals(ALL_BUNDLE_GLOBALS, state & ALL_BUNDLE_GLOBALS, "the twelve Bundle globals");
        assertTrue((state & (1 << 12)) != 0, "ParcelItem.getBundle");
        // A second call is harmless and succeeds again.
        assertEquals(1, JNITools.initClass(new Bundle()));
    }

    @Test
    void everyTypeArrivesAsTheMappingSays() {
        Bundle out = new Bundle();
        String[] order = new String[16];
        assertEquals(1, JniTestNatives.convertEveryType(out, order));

        assertEquals(3.0, out.getDouble("i"));       // ints travel as doubles
        assertEquals(0, out.getInt("i"));
        assertEquals(1, out.getInt("t"));            // bools as ints
        assertEquals(0, out.getInt("f"));
        assertInstanceOf(Integer.class, out.get("f"));
        assertEquals(2.5, out.getDouble("d"));
        assertEquals("x\uD83D\uDE00\u4E2D", out.getString("s"));
        assertEquals("", out.getString("empty"));

        Bundle nested = out.getBundle("nested");
        assertNotNull(nested);
        assertEquals("mid", nested.getString("tag"));
        Bundle inner = nested.getBundle("inner");
        assertNotNull(inner);
        assertEquals(7.0, inner.getDouble("x"));
        Bundle none = out.getBundle("none");
        assertNotNull(none);
        assertTrue(none.isEmpty());

        assertArrayEquals(new double[] {1.5, -2.0}, out.getDoubleArray("da"));
        assertArrayEquals(new String[] {"a", "\u4E2D", ""}, out.getStringArray("sa"));

        Parcelable[] items = out.getParcelableArray("ba");
        assertNotNull(items);
        assertInstanceOf(ParcelItem[].class, items);
        assertEquals(3, items.length);
        for (int i = 0; i < items.length; ++i) {
            Bundle item = ((ParcelItem) items[i]).getBundle();
            assertNotNull(item);
            assertEquals(i, item.getDouble("k"), 0.0);
        }

        // Written in the native key order.
        List<String> expected = new ArrayList<>();
        for (String k : order) {
            if (k != null) expected.add(k);
        }
        assertEquals(11, expected.size());
        assertEquals(expected, new ArrayList<>(out.keySet()));
    }

    @Test
    void handleStopsTheConversionAfterTheFirstEntry() {
        Bundle out = new Bundle();
        String[] keys = new String[2];
        assertEquals(0, JniTestNatives.convertWithHandleSecond(out, keys));
        assertEquals(1, out.size());
        assertTrue(out.containsKey(keys[0]));
        assertFalse(out.containsKey(keys[1]));
    }

    @Test
    void tenThousandItemBundleArrayConverts() {
        Bundle out = new Bundle();
        assertEquals(1, JniTestNatives.convertBundleArray(out, 10000));
        Parcelable[] items = out.getParcelableArray("items");
        assertNotNull(items);
        assertEquals(10000, items.length);
        for (int i = 0; i < items.length; i += 997) {
            Bundle item = ((ParcelItem) items[i]).getBundle();
            assertEquals(i, item.getDouble("index"), 0.0);
            assertEquals(Integer.toString(i), item.getString("name"));
        }
        assertEquals(9999.0, ((ParcelItem) items[9999]).getBundle().getDouble("index"));
    }

    @Test
    void deeplyNestedBundlesConvert() {
        Bundle out = new Bundle();
        assertEquals(1, JniTestNatives.convertDeep(out, 300));
        Bundle b = out;
        for (int i = 0; i < 300; ++i) {
            b = b.getBundle("child");
            assertNotNull(b, "level " + i);
        }
        assertEquals(300.0, b.getDouble("leaf"));
    }

    @Test
    void nullAndEmptyArgumentsAreRefused() {
        Bundle out = new Bundle();
        assertEquals(0, JniTestNatives.refusedArguments(out));
        assertTrue(out.isEmpty());
        assertEquals(0, JNITools.initClass(null));
        // The cache filled before is kept.
        assertEquals(ALL_BUNDLE_GLOBALS, JniTestNatives.cacheState() & ALL_BUNDLE_GLOBALS);
    }

    @Test
    void stringsKeepTheirUnits() {
        String[] cases = {"plain", "\uD83D\uDE00", "a\uD83D\uDE00b", "\u4E2D\u6587", "\uDC00lone",
                          "nul\u0000inside"};
        for (String s : cases) {
            int[] length = new int[1];
            assertEquals(s, JniTestNatives.throughCVString(s, length), s);
            assertEquals(s.length(), length[0], s);
        }
        int[] length = {-1};
        assertEquals("", JniTestNatives.throughCVString(null, length));
        assertEquals(0, length[0]);
        assertEquals("", JniTestNatives.throughCVString("", length));
        assertEquals(0, length[0]);
    }

    @Test
    void utf8BytesOfJavaStrings() {
        for (String s : new String[] {"abc", "\u4E2D\u6587", "x\uD83D\uDE00"}) {
            assertArrayEquals(s.getBytes(StandardCharsets.UTF_8), JniTestNatives.utf8Bytes(s), s);
        }
        assertNull(JniTestNatives.utf8Bytes(""));
        assertNull(JniTestNatives.utf8Bytes(null));
        assertEquals(Arrays.toString(new byte[] {(byte) 0xE4, (byte) 0xB8, (byte) 0xAD}),
                Arrays.toString(JniTestNatives.utf8Bytes("\u4E2D")));
    }
}
