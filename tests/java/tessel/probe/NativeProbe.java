package tessel.probe;

import android.os.Bundle;

/**
 * Test-only view of native state through libtessel_jni_probe (built from
 * tests/java/native/JniProbe.cpp against the shared libtessel_base).
 */
public final class NativeProbe {
    static {
        System.loadLibrary("tessel_base");
        System.loadLibrary("tessel_jni_probe");
    }

    private NativeProbe() {}

    /** Copies the system-information bundle into out; -1 without one, else its size. */
    public static native int sysInfoInto(Bundle out);

    /** The print-log flag that JNITools.openLogEnable writes. */
    public static native int printLogFlag();

    /** CVUrlUtility::Sign of the parameter text with the default key, or null. */
    public static native String sign(String params);
}
