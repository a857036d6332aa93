package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import android.os.Bundle;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;

/**
 * Without JNITools.initClass (each test class runs in its own JVM): the
 * conversions that need the cache fail with 0 instead of calling Java with
 * a null method; the string conversions need no cache.
 */
class JniClassCacheEmptyTest {
    @Test
    void conversionsNeedingTheCacheFail() {
        assertEquals(0, JniTestNatives.cacheState());
        Bundle out = new Bundle();
        assertEquals(0, JniTestNatives.convertEveryType(out, new String[16]));
        assertEquals(0, JniTestNatives.convertBundleArray(out, 3));
        assertEquals(0, JniTestNatives.convertDeep(out, 2));
        assertTrue(out.isEmpty());
        assertEquals(0, JniTestNatives.refusedArguments(out));
    }

    @Test
    void stringConversionsNeedNoCache() {
        int[] length = new int[1];
        assertEquals("\uD83D\uDE00", JniTestNatives.throughCVString("\uD83D\uDE00", length));
        assertEquals(2, length[0]);
        assertArrayEquals("\u4E2D".getBytes(StandardCharsets.UTF_8),
                JniTestNatives.utf8Bytes("\u4E2D"));
    }

    @Test
    void initClassWithNullFailsWithoutCrashing() {
        assertEquals(0, JNITools.initClass(null));
        assertEquals(0, JniTestNatives.cacheState() & ((1 << 12) - 1));
    }
}
