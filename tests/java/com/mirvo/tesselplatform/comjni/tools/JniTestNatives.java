package com.mirvo.tesselplatform.comjni.tools;

import android.os.Bundle;

/**
 * Test-only natives (library tessel_jnitest) that build native bundles and
 * strings and drive the JNI class cache and conversions of tessel_base.
 * Loading this class loads tessel_base first, through {@link JNITools}.
 */
final class JniTestNatives {
    static {
        try {
            Class.forName(JNITools.class.getName(), true, JniTestNatives.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new ExceptionInInitializerError(e);
        }
        System.loadLibrary("tessel_jnitest");
    }

    private JniTestNatives() {}

    /** Bit i set when cache global i is filled (13 globals; bit 12 is ParcelItem). */
    static native int cacheState();

    /** Converts a bundle with every type; keyOrder receives the native key order. */
    static native int convertEveryType(Bundle out, String[] keyOrder);

    /** Converts {first key: number, second key: handle}; keys receives both in key order. */
    static native int convertWithHandleSecond(Bundle out, String[] keys);

    /** Converts {"items": n bundles {"index": i, "name": "i"}}. */
    static native int convertBundleArray(Bundle out, int n);

    /** Converts depth nested bundles under "child", the innermost holding "leaf". */
    static native int convertDeep(Bundle out, int depth);

    /** The string through CVString and back; length[0] = its CVString length. */
    static native String throughCVString(String s, int[] length);

    /** sdkJstringTochar as a byte array, or null. */
    static native byte[] utf8Bytes(String s);

    /** Sum of the results of calls with null or empty arguments (0 when all refused). */
    static native int refusedArguments(Bundle out);
}
