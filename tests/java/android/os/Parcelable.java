package android.os;

/**
 * Test double of Android's {@code android.os.Parcelable}: only the type
 * matters to the native bridge (bundle arrays travel as {@code Parcelable[]}).
 */
public interface Parcelable {
    int CONTENTS_FILE_DESCRIPTOR = 0x0001;
    int PARCELABLE_WRITE_RETURN_VALUE = 0x0001;

    int describeContents();
}
