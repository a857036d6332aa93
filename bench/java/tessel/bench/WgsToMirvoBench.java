package tessel.bench;

import com.mirvo.tesselplatform.comjni.tools.JNITools;

import java.io.FileWriter;
import java.io.IOException;
import java.util.Random;

/**
 * JNITools.wgsToMirvo per call from Java, beside the same conversion written
 * in plain Java, on the same points (all inside the first WGS84 / GCJ-02
 * region box, where both shifts apply in full). Prints both times and
 * appends one row for the benchmark table to the file named by args[0].
 */
public final class WgsToMirvoBench {
    private static final int POINTS = 256;

    private WgsToMirvoBench() {}

    // ---- the plain Java conversion (box path of WGS84 -> GCJ-02 -> MV-09) ----

    private static final double UNITS = 3686400.0;
    private static final double A = 6378245.0;
    private static final double EE = 0.00669342;

    private static boolean inWgsBox(double lng, double lat) {
        return lng >= 98.789081 && lng <= 122.948721 && lat >= 22.548416 && lat <= 42.276971;
    }

    private static boolean inGcjBox(double lng, double lat) {
        return lng >= 98.7895 && lng <= 122.954182 && lat >= 22.545421 && lat <= 42.279053;
    }

    private static double offsetLng(double x, double y) {
        double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * Math.sqrt(Math.abs(x));
        r += (20.0 * Math.sin(6.0 * x * Math.PI) + 20.0 * Math.sin(2.0 * x * Math.PI)) * 0.6667;
        r += (20.0 * Math.sin(x * Math.PI) + 40.0 * Math.sin(x / 3.0 * Math.PI)) * 0.6667;
        r += (150.0 * Math.sin(x / 12.0 * Math.PI) + 300.0 * Math.sin(x / 30.0 * Math.PI)) * 0.6667;
        return r;
    }

    private static double offsetLat(double x, double y) {
        double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * Math.sqrt(Math.abs(x));
        r += (20.0 * Math.sin(6.0 * x * Math.PI) + 20.0 * Math.sin(2.0 * x * Math.PI)) * 0.6667;
        r += (20.0 * Math.sin(y * Math.PI) + 40.0 * Math.sin(y / 3.0 * Math.PI)) * 0.6667;
        r += (160.0 * Math.sin(y / 12.0 * Math.PI) + 320.0 * Math.sin(y / 30.0 * Math.PI)) * 0.6667;
        return r;
    }

    /** {lat, lng} in MV-09 for a WGS84 point inside both first boxes. */
    static double[] wgsToMirvoJava(double latitude, double longitude) {
        double lng = longitude, lat = latitude;
        if (inWgsBox(lng, lat)) {
            double l = ((long) (lng * UNITS) & 0xFFFFFFFFL) / UNITS;
            double b = ((long) (lat * UNITS) & 0xFFFFFFFFL) / UNITS;
            double dx = offsetLng(l - 105.0, b - 35.0) + 0.001 + 0.5;
            double dy = offsetLat(l - 105.0, b - 35.0) + 0.001 + 0.5;
            double phi = b * Math.PI / 180.0, s = Math.sin(phi);
            double w = Math.sqrt(1.0 - EE * s * s);
            double dlng = dx * 180.0 / (A / w * Math.cos(phi) * Math.PI);
            double dlat = dy * 180.0 / (A * (1.0 - EE) / (w * w * w) * Math.PI);
            lng = ((long) (int) ((l + dlng) * UNITS) & 0xFFFFFFFFL) / UNITS;
            lat = ((long) (int) ((b + dlat) * UNITS) & 0xFFFFFFFFL) / UNITS;
        }
        if (inGcjBox(lng, lat)) {
            final double k = Math.PI / 180.0 * 3000.0;
            double z = Math.sqrt(lng * lng + lat * lat) + 2e-5 * Math.sin(lat * k);
            double t = Math.atan2(lat, lng) + 3e-6 * Math.cos(lng * k);
            double x = z * Math.cos(t) + 0.0065;
            double y = z * Math.sin(t) + 0.006;
            lng = x;
            lat = y;
        }
        return new double[] {lat, lng};
    }

    // ---- timing ----

    private interface Conversion {
        double[] apply(double latitude, double longitude);
    }

    private static double sink;

    /** Best of five runs of about 0.3 s each, in nanoseconds per call. */
    private static double time(Conversion c, double[] lats, double[] lngs) {
        long calls = 0;
        long start = System.nanoTime();
        while (System.nanoTime() - start < 1_000_000_000L) {  // warm-up: let the JIT settle
            for (int i = 0; i < POINTS; ++i) sink += c.apply(lats[i], lngs[i])[0];
            calls += POINTS;
        }
        double best = Double.MAX_VALUE;
        for (int rep = 0; rep < 5; ++rep) {
            long n = 0;
            long t0 = System.nanoTime();
            long t1;
            do {
                for (int i = 0; i < POINTS; ++i) sink += c.apply(lats[i], lngs[i])[0];
                n += POINTS;
                t1 = System.nanoTime();
            } while (t1 - t0 < 300_000_000L);
            best = Math.min(best, (double) (t1 - t0) / n);
        }
        return best;
    }

    public static void main(String[] args) throws IOException {
        Random rng = new Random(7);
        double[] lats = new double[POINTS];
        double[] lngs = new double[POINTS];
        for (int i = 0; i < POINTS; ++i) {
            lngs[i] = 100.0 + rng.nextDouble() * 20.0;
            lats[i] = 24.0 + rng.nextDouble() * 17.0;
        }
        // Both sides must compute the same conversion.
        double worst = 0;
        for (int i = 0; i < POINTS; ++i) {
            double[] n = JNITools.wgsToMirvo(lats[i], lngs[i]);
            double[] j = wgsToMirvoJava(lats[i], lngs[i]);
            worst = Math.max(worst, Math.max(Math.abs(n[0] - j[0]), Math.abs(n[1] - j[1])));
        }
        String note = worst <= 1e-5 ? "" : "plain Java result differs by " + worst;
        double ours = time(JNITools::wgsToMirvo, lats, lngs);
        double peer = time(WgsToMirvoBench::wgsToMirvoJava, lats, lngs);
        System.out.printf("JNITools.wgsToMirvo %.1f ns/call, plain Java %.1f ns/call%s%n", ours, peer,
                note.isEmpty() ? "" : " (" + note + ")");
        try (FileWriter out = new FileWriter(args[0], false)) {
            out.write("JNITools.wgsToMirvo from Java vs plain Java\t" + ours + "\t" + peer
                    + "\treport\tcall\t" + note + "\n");
        }
        if (sink == 42.0) System.out.println();  // keeps the results alive
    }
}
