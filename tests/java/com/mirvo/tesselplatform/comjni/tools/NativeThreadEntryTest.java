package com.mirvo.tesselplatform.comjni.tools;

import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.DynamicTest.dynamicTest;

import java.net.URL;
import java.net.URLClassLoader;
import java.util.Arrays;
import java.util.function.Function;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

/**
 * Every JNI entry point called from a thread that native code created and
 * attached, as engine threads do on Android. There the thread sees only the
 * system class loader, which cannot see the app's classes, so an entry point
 * that looked up an SDK class by name would fail. The SDK's classes are
 * loaded here through a class loader of their own (parent: the platform
 * loader), which recreates that condition on a desktop JVM; this class
 * itself never touches them, so the native libraries load only once, into
 * that loader.
 */
class NativeThreadEntryTest {
    private static final String DRIVER = "com.mirvo.tesselplatform.comjni.tools.NativeThreadDriver";
    private static final String PARCEL_ITEM = "com.mirvo.tesselplatform.comjni.tools.ParcelItem";

    // In this order: the premise first, then initClass (the process's first,
    // made from a native thread), then everything that relies on the cache.
    private static final String[] ENTRIES = {
        "FindClass(ParcelItem)", "initClass", "initClass(instance receiver)",
        "sdkConvertCVBundle2Object",
        "TransGeoStr2ComplexPt", "TransGeoStr2Pt", "TransNodeStr2Pt", "GetDistanceByMC",
        "CoordinateEncryptMc", "CoordinateEncryptEx", "GetToken", "wgsToMirvo", "gcjToMirvo",
        "mirvoToGcj", "JNISysOSAPI.init", "JNISysOSAPI.update", "JNIDigest.digest(byte[])",
        "JNIDigest.digest(String)", "getSignDigestString", "encodeUrlParamsValue",
        "encryptNative", "decryptNative", "gk1", "gi1", "gk2", "gi2",
    };

    private static Function<String, String> driver;

    @BeforeAll
    @SuppressWarnings("unchecked")
    static void loadTheSdkInItsOwnLoader() throws Exception {
        assertThrows(ClassNotFoundException.class,
                     () -> ClassLoader.getSystemClassLoader().loadClass(PARCEL_ITEM),
                     "the system class loader must not see the SDK's classes");
        URL classes = NativeThreadEntryTest.class.getProtectionDomain().getCodeSource().getLocation();
        URLClassLoader sdk = new URLClassLoader("sdk", new URL[] {classes},
                                                ClassLoader.getPlatformClassLoader());
        Class<?> type = Class.forName(DRIVER, true, sdk);
        assertNotSame(NativeThreadEntryTest.class.getClassLoader(), type.getClassLoader());
        driver = (Function<String, String>) type.getConstructor().newInstance();
    }

    @TestFactory
    Stream<DynamicTest> everyEntryPointWorksFromANativeThread() {
        return Arrays.stream(ENTRIES).map(e -> dynamicTest(e, () -> assertNull(driver.apply(e))));
    }
}
