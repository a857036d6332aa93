package com.mirvo.tesselplatform.comjni.tools;

/**
 * Writes geometry strings for the tests, independently of the native codec:
 * 13-character point tokens ('=' and six 6-bit groups per coordinate, least
 * significant first), 8-character difference tokens (24-bit sign-magnitude,
 * four groups per coordinate) over the Base64 alphabet.
 */
final class GeoStrings {
    private static final String ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    private static final String TYPES = "=.-*";

    private GeoStrings() {}

    static String pointToken(int x, int y) {
        StringBuilder sb = new StringBuilder("=");
        for (int v : new int[] {x, y}) {
            for (int k = 0; k < 6; k++) sb.append(ALPHABET.charAt((v >>> (6 * k)) & 63));
        }
        return sb.toString();
    }

    static String diffToken(int dx, int dy) {
        StringBuilder sb = new StringBuilder();
        for (int d : new int[] {dx, dy}) {
            int u = d >= 0 ? d : 8388608 - d;
            for (int k = 0; k < 4; k++) sb.append(ALPHABET.charAt((u >>> (6 * k)) & 63));
        }
        return sb.toString();
    }

    /** A point geometry: "." + point token + ";". */
    static String point(int x, int y) {
        return "." + pointToken(x, y) + ";";
    }

    /**
     * A polyline (type 2) or polygon (type 3): the rectangle pieces, then the
     * body with one ';'-closed run of tokens per part. parts[i] holds x0, y0,
     * x1, y1, ... of part i.
     */
    static String multi(int type, int[] mbr, int[]... parts) {
        StringBuilder sb = new StringBuilder();
        sb.append('.').append(pointToken(mbr[0], mbr[1])).append(";|");
        sb.append('.').append(pointToken(mbr[2], mbr[3])).append(";|");
        sb.append(TYPES.charAt(type));
        for (int[] part : parts) {
            for (int i = 0; i < part.length; i += 2) {
                if (i == 0) {
                    sb.append(pointToken(part[0], part[1]));
                } else {
                    sb.append(diffToken(part[i] - part[i - 2], part[i + 1] - part[i - 1]));
                }
            }
            sb.append(';');
        }
        return sb.toString();
    }
}
