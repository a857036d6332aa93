package com.mirvo.tesselplatform.comjni.tools;

import android.os.Bundle;
import com.mirvo.tessel.util.common.MessageUtil;
import com.mirvo.tesselplatform.comjni.util.JNIDigest;
import com.mirvo.tesselplatform.comjni.util.JNISysOSAPI;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.function.Function;
import java.util.function.Predicate;
import java.util.function.Supplier;

/**
 * Runs each JNI entry point once on a thread created in native code and
 * once on a Java thread, and compares what they produced. Loaded by
 * {@link NativeThreadEntryTest} through a class loader of its own, so that,
 * as in an Android app, the system class loader cannot see the SDK's
 * classes. {@link #apply} returns null when the entry point behaved the
 * same on both threads (and plausibly), else what went wrong.
 */
public final class NativeThreadDriver implements Function<String, String> {
    private static final String POLYLINE = ".=oPAAAAGfAAAA;|.=yPAAAAQfAAAA;|-=oPAAAAQfAAAAKAAAKAAg;";

    /** Receiver class, fresh arguments per run, and what the native run must show. */
    private record Case(String entry, Class<?> receiver, Supplier<Object[]> args,
                        Predicate<String> plausible) {}

    private final Map<String, Case> cases = new LinkedHashMap<>();

    public NativeThreadDriver() {
        Class<?> tools = JNITools.class;
        Class<?> digest = JNIDigest.class;
        add("FindClass(ParcelItem)", tools, () -> new Object[0], s -> true);
        add("initClass", tools, () -> new Object[] {new Bundle()}, s -> s.startsWith("1 "));
        add("initClass(instance receiver)", tools, () -> new Object[] {new Bundle()},
            s -> s.startsWith("1 "));
        add("sdkConvertCVBundle2Object", tools, () -> new Object[] {new Bundle()},
            s -> s.startsWith("1 ") && s.contains("items=[ParcelItem{k=0.0}"));
        add("TransGeoStr2ComplexPt", tools, () -> new Object[] {geometry()},
            s -> s.startsWith("1 ") && s.contains("poly_line=[ParcelItem{point_array=[ParcelItem{"));
        add("TransGeoStr2Pt", tools, () -> new Object[] {geometry()}, s -> s.contains("ptx="));
        add("TransNodeStr2Pt", tools, () -> new Object[] {geometry()}, s -> s.startsWith("1 "));
        add("GetDistanceByMC", tools, () -> new Object[] {distance()}, s -> s.contains("distance="));
        add("CoordinateEncryptMc", tools, () -> new Object[] {new Bundle()}, s -> s.contains("x="));
        add("CoordinateEncryptEx", tools, () -> new Object[] {"wgs84", new Bundle()},
            s -> s.contains("x="));
        add("GetToken", tools, () -> new Object[0], s -> s.matches("[0-9a-f]{32}"));
        add("wgsToMirvo", tools, () -> new Object[0], s -> s.startsWith("[39.9"));
        add("gcjToMirvo", tools, () -> new Object[0], s -> s.startsWith("[39.9"));
        add("mirvoToGcj", tools, () -> new Object[0], s -> s.startsWith("[39.9"));
        add("JNISysOSAPI.init", JNISysOSAPI.class, () -> new Object[] {deviceInfo()},
            s -> s.contains("x86"));
        add("JNISysOSAPI.update", JNISysOSAPI.class, () -> new Object[] {"net", "wifi"},
            s -> s.contains("wifi"));
        add("JNIDigest.digest(byte[])", digest, () -> new Object[] {bytes("abc")},
            s -> s.startsWith("[57, 48,"));  // "90015098..."
        add("JNIDigest.digest(String)", digest, () -> new Object[] {"abc"},
            s -> s.startsWith("900150983cd24fb0d6963f7d28e17f72 "));
        add("getSignDigestString", digest, () -> new Object[] {"b=2&a=1"},
            s -> s.matches("[0-9a-f]{32} .*"));
        add("encodeUrlParamsValue", digest, () -> new Object[] {"a b&c"},
            s -> s.startsWith("a%20b%26c "));
        add("encryptNative", MessageUtil.class, () -> new Object[] {bytes("payload")},
            s -> s.startsWith("["));
        add("decryptNative", MessageUtil.class,
            () -> new Object[] {MessageUtil.encryptNative(bytes("payload"))},
            s -> s.startsWith(Arrays.toString(bytes("payload"))));
        for (String key : new String[] {"gk1", "gi1", "gk2", "gi2"}) {
            add(key, com.mirvo.map.qorv.util.MessageUtil.class, () -> new Object[0],
                s -> s.startsWith("["));
        }
    }

    private void add(String entry, Class<?> receiver, Supplier<Object[]> args,
                     Predicate<String> plausible) {
        cases.put(entry, new Case(entry, receiver, args, plausible));
    }

    @Override
    public String apply(String entry) {
        Case c = cases.get(entry);
        if (c == null) return entry + ": no such case";
        try {
            // The native thread runs first, so the first initClass of the
            // process is the one made from a native thread.
            String there = run(c, true);
            if (entry.startsWith("initClass") && (JniTestNatives.cacheState() & (1 << 12)) == 0) {
                return entry + " from a native thread left ParcelItem.getBundle uncached";
            }
            String here = run(c, false);
            if (entry.equals("FindClass(ParcelItem)")) {
                // The premise: a native thread cannot find an app class by name.
                return there.equals("0") && here.equals("1")
                        ? null
                        : "FindClass of ParcelItem: native thread " + there + ", Java thread " + here;
            }
            if (!there.equals(here) && !entry.equals("GetToken")) {
                return entry + ": native thread gave " + there + " but a Java thread " + here;
            }
            return c.plausible().test(there) ? null : entry + ": implausible result " + there;
        } catch (RuntimeException e) {
            return entry + ": " + e;
        }
    }

    /** "result args..." of one run, every value described in full. */
    private static String run(Case c, boolean onNativeThread) {
        Object[] args = c.args().get();
        Object result = onNativeThread
                ? NativeThreadNatives.onNativeThread(c.entry(), c.receiver(), args)
                : NativeThreadNatives.onThisThread(c.entry(), c.receiver(), args);
        StringBuilder out = new StringBuilder(describe(result));
        for (Object arg : args) out.append(' ').append(describe(arg));
        return out.toString();
    }

    private static String describe(Object v) {
        if (v == null) return "null";
        if (v instanceof Bundle b) {
            StringBuilder s = new StringBuilder("{");
            for (String key : b.keySet()) {
                if (s.length() > 1) s.append(", ");
                s.append(key).append('=').append(describe(b.get(key)));
            }
            return s.append('}').toString();
        }
        if (v instanceof ParcelItem item) return "ParcelItem" + describe(item.getBundle());
        if (v instanceof Object[] array) {
            StringBuilder s = new StringBuilder("[");
            for (int i = 0; i < array.length; ++i) {
                if (i > 0) s.append(", ");
                s.append(describe(array[i]));
            }
            return s.append(']').toString();
        }
        if (v instanceof double[] d) return Arrays.toString(d);
        if (v instanceof byte[] b) return Arrays.toString(b);
        return v.toString();
    }

    private static byte[] bytes(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    private static Bundle geometry() {
        Bundle b = new Bundle();
        b.putString("strkey", POLYLINE);
        return b;
    }

    private static Bundle distance() {
        Bundle b = new Bundle();
        b.putDouble("x1", 0);
        b.putDouble("y1", 0);
        b.putDouble("x2", 3);
        b.putDouble("y2", 4);
        return b;
    }

    private static Bundle deviceInfo() {
        Bundle b = new Bundle();
        b.putString("cpu", "x86");
        b.putInt("dpi_x", 320);
        return b;
    }
}
