package com.mirvo.tesselplatform.comjni.tools;

/**
 * Test-only natives (library tessel_jnitest) that call one JNI entry point
 * of tessel_base or tessel_qorv, by name, either on a thread created in
 * native code and attached with AttachCurrentThread (no Java frame, so
 * FindClass sees only the system class loader, as on Android) or on the
 * calling thread. Loading this class loads tessel_base first, through
 * {@link JNITools}.
 */
final class NativeThreadNatives {
    static {
        try {
            Class.forName(JNITools.class.getName(), true, NativeThreadNatives.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new ExceptionInInitializerError(e);
        }
        System.loadLibrary("tessel_jnitest");
    }

    private NativeThreadNatives() {}

    /** The entry's result (ints boxed) from a native-created, attached thread. */
    static native Object onNativeThread(String entry, Class<?> receiver, Object[] args);

    /** The same call on the calling Java thread. */
    static native Object onThisThread(String entry, Class<?> receiver, Object[] args);
}
