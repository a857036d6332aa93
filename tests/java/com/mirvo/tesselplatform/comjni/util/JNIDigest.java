package com.mirvo.tesselplatform.comjni.util;

/** MD5 digests, URL escaping and request signatures from libtessel_base. */
public class JNIDigest {
    static {
        System.loadLibrary("tessel_base");
    }

    /** MD5 of the bytes as 32 lowercase hexadecimal ASCII bytes; null for null or empty. */
    public static native byte[] digest(byte[] data);

    /** MD5 of the string's modified UTF-8 bytes as hexadecimal text; null for null or empty. */
    public static native String digest(String text);

    /** Signature of a parameter string ("a=1&b=2"); empty when it cannot be formed. */
    public static native String getSignDigestString(String params);

    public static native String encodeUrlParamsValue(String value);
}
