package com.mirvo.map.qorv.util;

/** Key material of the message cipher, handed out by libtessel_qorv. */
public class MessageUtil {
    static {
        System.loadLibrary("tessel_qorv");
    }

    /** Primary key: 24 lowercase hexadecimal ASCII digits. */
    public static native byte[] gk1();

    /** Primary initialisation vector: 8 decimal ASCII digits. */
    public static native byte[] gi1();

    /** Secondary key: 24 characters of Base64 text. */
    public static native byte[] gk2();

    /** Secondary initialisation vector: the same 24 bytes as gk2. */
    public static native byte[] gi2();
}
