package com.mirvo.tesselplatform.comjni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.util.HexFormat;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.jupiter.api.Test;
import tessel.probe.NativeProbe;

/** JNIDigest: MD5 digests, URL escaping and request signatures. */
class JNIDigestTest {
    private static String md5Hex(byte[] bytes) throws Exception {
        return HexFormat.of().formatHex(MessageDigest.getInstance("MD5").digest(bytes));
    }

    private static byte[] ascii(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    // --- digest(byte[])

    @Test
    void digestOfBytesIsTheRfc1321DigestInLowercaseHexBytes() {
        String[][] suite = {
            {"a", "0cc175b9c0f1b6a831c399e269772661"},
            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
             "d174ab98d277d9f5a5611c2c9f419d9f"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57edf4a22be3c955ac49da2e2107b67a"},
        };
        for (String[] c : suite) {
            byte[] digest = JNIDigest.digest(ascii(c[0]));
            assertNotNull(digest, c[0]);
            assertEquals(32, digest.length, c[0]);
            assertArrayEquals(ascii(c[1]), digest, c[0]);
        }
    }

    @Test
    void digestOfArbitraryBytesAgreesWithJava() throws Exception {
        Random random = new Random(42);
        for (int n : new int[] {1, 55, 56, 63, 64, 65, 1000, 100000}) {
            byte[] data = new byte[n];
            random.nextBytes(data);
            assertEquals(md5Hex(data), new String(JNIDigest.digest(data), StandardCharsets.US_ASCII),
                "length " + n);
        }
    }

    @Test
    void digestOfAnEmptyOrNullArrayIsNull() {
        assertNull(JNIDigest.digest(new byte[0]));
        assertNull(JNIDigest.digest((byte[]) null));
    }

    @Test
    void digestLeavesItsArgumentUnchanged() {
        byte[] data = ascii("abc");
        JNIDigest.digest(data);
        assertArrayEquals(ascii("abc"), data);
    }

    // --- digest(String)

    @Test
    void digestOfAStringCoversItsModifiedUtf8Bytes() throws Exception {
        assertEquals("900150983cd24fb0d6963f7d28e17f72", JNIDigest.digest("abc"));
        assertEquals(md5Hex("中文 text".getBytes(StandardCharsets.UTF_8)), JNIDigest.digest("中文 text"));
        // Outside the basic plane modified UTF-8 writes each surrogate on its own.
        byte[] modified = {(byte) 0xED, (byte) 0xA0, (byte) 0xBD, (byte) 0xED, (byte) 0xB8, (byte) 0x80};
        assertEquals(md5Hex(modified), JNIDigest.digest("\uD83D\uDE00"));
        // U+0000 is two bytes in modified UTF-8.
        assertEquals(md5Hex(new byte[] {'a', (byte) 0xC0, (byte) 0x80}), JNIDigest.digest("a\0"));
    }

    @Test
    void digestOfAnEmptyOrNullStringIsNull() {
        assertNull(JNIDigest.digest(""));
        assertNull(JNIDigest.digest((String) null));
    }

    // --- encodeUrlParamsValue

    @Test
    void encodeUrlParamsValueEscapesEverythingButUnreservedCharacters() {
        String[][] cases = {
            {"a b&c", "a%20b%26c"},
            {"", ""},
            {"AZaz09-._~", "AZaz09-._~"},
            {"=?/+%", "%3D%3F%2F%2B%25"},
            {"中", "%E4%B8%AD"},
            // Surrogates are escaped one by one, three bytes each (no pairing).
            {"\uD83D\uDE00", "%ED%A0%BD%ED%B8%80"},
        };
        for (String[] c : cases) {
            assertEquals(c[1], JNIDigest.encodeUrlParamsValue(c[0]), c[0]);
        }
    }

    @Test
    void encodeUrlParamsValueOfNullIsNull() {
        assertNull(JNIDigest.encodeUrlParamsValue(null));
    }

    // --- getSignDigestString

    @Test
    void signDigestIsTheSignatureOfTheText() {
        for (String params : new String[] {"b=2&a=1", "a=1", "", "rg_x=9&a=1", "k=中文&j=1"}) {
            String signature = JNIDigest.getSignDigestString(params);
            assertNotNull(signature, params);
            assertTrue(signature.matches("[0-9a-f]{32}"), params);
            assertEquals(NativeProbe.sign(params), signature, params);
        }
    }

    @Test
    void signDigestSortsTheParametersAndDropsRgKeys() {
        String sorted = JNIDigest.getSignDigestString("a=1&b=2");
        assertEquals(sorted, JNIDigest.getSignDigestString("b=2&a=1"));
        assertEquals(JNIDigest.getSignDigestString("a=1"), JNIDigest.getSignDigestString("rg_x=9&a=1"));
        assertNotEquals(sorted, JNIDigest.getSignDigestString("a=1&b=3"));
    }

    @Test
    void signDigestRefusesTextHoldingU0000() {
        // The sign key follows the parameters; a U+0000 before it would end
        // the signed bytes and leave a signature anyone can compute.
        String[] refused = {"a=1\0", "\0", "a=1\0&b=2", "b=2&a=\0x", "x\0=1&a=1"};
        for (String params : refused) {
            assertEquals("", JNIDigest.getSignDigestString(params), params.replace("\0", "\\0"));
        }
        assertTrue(JNIDigest.getSignDigestString("a=1").matches("[0-9a-f]{32}"));
    }

    @Test
    void signDigestOfNullSignsTheEmptyText() {
        assertEquals(JNIDigest.getSignDigestString(""), JNIDigest.getSignDigestString(null));
    }

    @Test
    void digestsAndSignaturesOnManyThreadsAtOnce() throws Exception {
        String expectedSignature = JNIDigest.getSignDigestString("b=2&a=1");
        ExecutorService pool = Executors.newFixedThreadPool(8);
        try {
            List<Future<Boolean>> results = new ArrayList<>();
            for (int i = 0; i < 64; i++) {
                results.add(pool.submit(() ->
                    "900150983cd24fb0d6963f7d28e17f72".equals(JNIDigest.digest("abc"))
                        && expectedSignature.equals(JNIDigest.getSignDigestString("b=2&a=1"))
                        && "a%20b%26c".equals(JNIDigest.encodeUrlParamsValue("a b&c"))));
            }
            for (Future<Boolean> f : results) assertTrue(f.get());
        } finally {
            pool.shutdownNow();
        }
    }
}
