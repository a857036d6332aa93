package com.mirvo.tessel.util.common;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;

/** The native message cipher bridge of libtessel_base and its agreement with libtessel_qorv. */
class MessageUtilTest {
    private static final byte[] PAYLOAD =
        "map tile request 42: 中文".getBytes(StandardCharsets.UTF_8);

    @Test
    void encryptThenDecryptGivesThePayloadBack() {
        byte[] sealed = MessageUtil.encryptNative(PAYLOAD);
        assertNotNull(sealed);
        assertFalse(Arrays.equals(PAYLOAD, sealed));
        assertEquals(0, sealed.length % 8, "triple DES blocks");
        assertArrayEquals(PAYLOAD, MessageUtil.decryptNative(sealed));
    }

    @Test
    void keyAndVectorHaveTheirFormsAndMatchTheKeyProvider() {
        MessageUtil.encryptNative(PAYLOAD);
        byte[] key = MessageUtil.lastKeyForTesting;
        byte[] iv = MessageUtil.lastIvForTesting;
        assertEquals(24, key.length);
        assertEquals(8, iv.length);
        assertTrue(new String(key, StandardCharsets.US_ASCII).matches("[0-9a-f]{24}"));
        assertTrue(new String(iv, StandardCharsets.US_ASCII).matches("[0-9]{8}"));
        assertArrayEquals(com.mirvo.map.qorv.util.MessageUtil.gk1(), key);
        assertArrayEquals(com.mirvo.map.qorv.util.MessageUtil.gi1(), iv);
    }

    @Test
    void theSameKeyAndVectorGoToBothDirections() {
        byte[] sealed = MessageUtil.encryptNative(PAYLOAD);
        byte[] encKey = MessageUtil.lastKeyForTesting;
        byte[] encIv = MessageUtil.lastIvForTesting;
        MessageUtil.decryptNative(sealed);
        assertArrayEquals(encKey, MessageUtil.lastKeyForTesting);
        assertArrayEquals(encIv, MessageUtil.lastIvForTesting);
        assertTrue(encKey != MessageUtil.lastKeyForTesting, "each call makes fresh arrays");
    }

    @Test
    void nullPayloadIsPassedOnUnchanged() {
        int before = MessageUtil.callbackCountForTesting;
        assertNull(MessageUtil.encryptNative(null));
        assertEquals(before + 1, MessageUtil.callbackCountForTesting);
        assertNull(MessageUtil.lastPayloadForTesting);
        assertNull(MessageUtil.decryptNative(null));
    }

    @Test
    void aPayloadTheCipherRejectsComesBackNull() {
        // Not a whole number of blocks: the Java cipher refuses and returns null.
        assertNull(MessageUtil.decryptNative(new byte[] {1, 2, 3}));
    }

    @Test
    void concurrentFirstCallsAgree() throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Callable<byte[]>> calls = new ArrayList<>();
            for (int i = 0; i < 32; i++) {
                calls.add(() -> MessageUtil.decryptNative(MessageUtil.encryptNative(PAYLOAD)));
            }
            for (Future<byte[]> f : pool.invokeAll(calls)) {
                assertArrayEquals(PAYLOAD, f.get());
            }
        } finally {
            pool.shutdown();
        }
    }
}
