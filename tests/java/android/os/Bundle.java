package android.os;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.Set;

/**
 * Test double of Android's {@code android.os.Bundle}: a key/value map with
 * the typed getters and setters the native bridge calls through JNI.
 *
 * <p>As on Android, a typed getter returns its default (0, 0.0, null) when
 * the key is missing or holds a value of another type; {@code getInt} of a
 * double is 0, not a conversion. Keys keep their insertion order, so tests
 * can check the order in which native code wrote them. Thread-compatible.
 */
public final class Bundle implements Parcelable, Cloneable {
    private final LinkedHashMap<String, Object> map = new LinkedHashMap<>();

    public Bundle() {}

    public Bundle(Bundle other) {
        map.putAll(other.map);
    }

    public int size() { return map.size(); }
    public boolean isEmpty() { return map.isEmpty(); }
    public void clear() { map.clear(); }
    public boolean containsKey(String key) { return map.containsKey(key); }
    public Object get(String key) { return map.get(key); }
    public void remove(String key) { map.remove(key); }
    public Set<String> keySet() { return map.keySet(); }

    public void putInt(String key, int value) { map.put(key, value); }
    public void putDouble(String key, double value) { map.put(key, value); }
    public void putString(String key, String value) { map.put(key, value); }
    public void putBundle(String key, Bundle value) { map.put(key, value); }
    public void putDoubleArray(String key, double[] value) { map.put(key, value); }
    public void putStringArray(String key, String[] value) { map.put(key, value); }
    public void putParcelableArray(String key, Parcelable[] value) { map.put(key, value); }
    public void putByteArray(String key, byte[] value) { map.put(key, value); }
    public void putBoolean(String key, boolean value) { map.put(key, value); }
    public void putLong(String key, long value) { map.put(key, value); }
    public void putFloat(String key, float value) { map.put(key, value); }
    public void putIntArray(String key, int[] value) { map.put(key, value); }
    public void putLongArray(String key, long[] value) { map.put(key, value); }
    public void putFloatArray(String key, float[] value) { map.put(key, value); }
    public void putBooleanArray(String key, boolean[] value) { map.put(key, value); }
    public void putParcelable(String key, Parcelable value) { map.put(key, value); }
    public void putStringArrayList(String key, ArrayList<String> value) { map.put(key, value); }
    public void putAll(Bundle other) { map.putAll(other.map); }

    public int getInt(String key) { return getInt(key, 0); }
    public int getInt(String key, int defaultValue) {
        return typed(key, Integer.class, defaultValue);
    }
    public double getDouble(String key) { return getDouble(key, 0.0); }
    public double getDouble(String key, double defaultValue) {
        return typed(key, Double.class, defaultValue);
    }
    public long getLong(String key) { return getLong(key, 0L); }
    public long getLong(String key, long defaultValue) {
        return typed(key, Long.class, defaultValue);
    }
    public float getFloat(String key) { return getFloat(key, 0.0f); }
    public float getFloat(String key, float defaultValue) {
        return typed(key, Float.class, defaultValue);
    }
    public boolean getBoolean(String key) { return getBoolean(key, false); }
    public boolean getBoolean(String key, boolean defaultValue) {
        return typed(key, Boolean.class, defaultValue);
    }
    public String getString(String key) { return typed(key, String.class, null); }
    public String getString(String key, String defaultValue) {
        String s = getString(key);
        return s == null ? defaultValue : s;
    }
    public Bundle getBundle(String key) { return typed(key, Bundle.class, null); }
    public double[] getDoubleArray(String key) { return typed(key, double[].class, null); }
    public String[] getStringArray(String key) { return typed(key, String[].class, null); }
    public byte[] getByteArray(String key) { return typed(key, byte[].class, null); }
    public Parcelable[] getParcelableArray(String key) {
        return typed(key, Parcelable[].class, null);
    }
    public int[] getIntArray(String key) { return typed(key, int[].class, null); }
    public long[] getLongArray(String key) { return typed(key, long[].class, null); }
    public float[] getFloatArray(String key) { return typed(key, float[].class, null); }
    public boolean[] getBooleanArray(String key) { return typed(key, boolean[].class, null); }
    @SuppressWarnings("unchecked")
    public <T extends Parcelable> T getParcelable(String key) {
        Object v = map.get(key);
        return v instanceof Parcelable ? (T) v : null;
    }
    @SuppressWarnings("unchecked")
    public ArrayList<String> getStringArrayList(String key) {
        Object v = map.get(key);
        return v instanceof ArrayList ? (ArrayList<String>) v : null;
    }

    private <T> T typed(String key, Class<T> type, T defaultValue) {
        Object v = map.get(key);
        return type.isInstance(v) ? type.cast(v) : defaultValue;
    }

    @Override
    public int describeContents() { return 0; }

    @Override
    public Object clone() { return new Bundle(this); }

    @Override
    public String toString() {
        StringBuilder sb = new StringBuilder("Bundle[{");
        boolean first = true;
        for (Map.Entry<String, Object> e : map.entrySet()) {
            if (!first) sb.append(", ");
            first = false;
            sb.append(e.getKey()).append('=').append(e.getValue());
        }
        return sb.append("}]").toString();
    }
}
