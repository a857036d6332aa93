package com.mirvo.tesselplatform.comjni.tools;

import android.os.Bundle;

/**
 * The SDK's toolbox class: native methods implemented by libtessel_base.
 * Bundle-based methods need {@link #initClass} first.
 */
public class JNITools {
    static {
        System.loadLibrary("tessel_base");
    }

    /** Fills the native Java-method cache from a Bundle instance; 1 when complete. */
    public static native int initClass(Bundle bundle);

    /** Reads "x1", "y1", "x2", "y2" (Mercator metres), writes "distance" (metres). */
    public static native void GetDistanceByMC(Bundle b);

    /** MV-09 longitude x / latitude y to Mercator; writes "x", "y"; returns 1. */
    public static native int CoordinateEncryptMc(float x, float y, Bundle b);

    /** Point in the system named by type ("gcj02", "wgs84", "mv09mc") to MV-09; writes "x", "y". */
    public static native int CoordinateEncryptEx(float x, float y, String type, Bundle b);

    public static native void openLogEnable(boolean enable, int which);

    /** Geometry string under "strkey"; writes its first point as ints "ptx", "pty". */
    public static native void TransGeoStr2Pt(Bundle b);

    /** Geometry string under "strkey"; writes "poly_line", "map_bound", "type". */
    public static native int TransGeoStr2ComplexPt(Bundle b);

    /** Geometry string under "strkey"; writes its first point as doubles "ptx", "pty". */
    public static native int TransNodeStr2Pt(Bundle b);

    /** The time-limited request token, or null. */
    public static native String GetToken();

    /** WGS84 to MV-09; latitude first in and out: {lat, lng}, or null on failure. */
    public static native double[] wgsToMirvo(double latitude, double longitude);

    /** GCJ-02 to MV-09; latitude first in and out. */
    public static native double[] gcjToMirvo(double latitude, double longitude);

    /** MV-09 to GCJ-02; latitude first in and out. */
    public static native double[] mirvoToGcj(double latitude, double longitude);
}
