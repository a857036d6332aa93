package com.mirvo.tesselplatform.comjni.util;

import android.os.Bundle;

/** Hands device and application facts to libtessel_base (call after JNITools.initClass). */
public class JNISysOSAPI {
    static {
        System.loadLibrary("tessel_base");
    }

    public static native void create();

    /** Replaces the native system-information bundle with the keys read from b. */
    public static native void init(Bundle b);

    /** Sets one string value of the native system-information bundle. */
    public static native void update(String key, String value);

    public static native void unInit();
}
