package com.mirvo.map.qorv.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Base64;
import org.junit.jupiter.api.Test;

/** The four key-provider entry points of libtessel_qorv. */
class MessageUtilTest {
    private static String ascii(byte[] b) {
        return new String(b, StandardCharsets.US_ASCII);
    }

    @Test
    void valuesHaveTheirLengthsAndForms() {
        assertEquals(24, MessageUtil.gk1().length);
        assertTrue(ascii(MessageUtil.gk1()).matches("[0-9a-f]{24}"));
        assertEquals(8, MessageUtil.gi1().length);
        assertTrue(ascii(MessageUtil.gi1()).matches("[0-9]{8}"));
        assertEquals(24, MessageUtil.gk2().length);
        assertTrue(ascii(MessageUtil.gk2()).matches("[A-Za-z0-9+/]{22}[A-Za-z0-9+/=]{2}"));
        Base64.getDecoder().decode(MessageUtil.gk2());  // valid Base64 text
    }

    @Test
    void everyCallReturnsAFreshArrayWithTheSameContent() {
        byte[] a = MessageUtil.gk1();
        byte[] b = MessageUtil.gk1();
        assertNotSame(a, b);
        assertArrayEquals(a, b);
        a[0] = 0;  // a caller's change does not reach the next call
        assertArrayEquals(b, MessageUtil.gk1());
    }

    @Test
    void secondaryVectorEqualsSecondaryKey() {
        assertArrayEquals(MessageUtil.gk2(), MessageUtil.gi2());
        assertNotSame(MessageUtil.gk2(), MessageUtil.gi2());
    }
}
