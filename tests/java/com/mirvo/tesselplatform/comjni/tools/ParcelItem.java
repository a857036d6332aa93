package com.mirvo.tesselplatform.comjni.tools;

import android.os.Bundle;
import android.os.Parcelable;

/**
 * The SDK's {@code Parcelable} holder of one {@link Bundle}: native code
 * builds arrays of bundles as {@code ParcelItem[]} through the no-argument
 * constructor and {@link #setBundle}, and reads them through {@link #getBundle}.
 */
public class ParcelItem implements Parcelable {
    private Bundle bundle;

    public ParcelItem() {}

    public void setBundle(Bundle bundle) { this.bundle = bundle; }

    public Bundle getBundle() { return bundle; }

    @Override
    public int describeContents() { return 0; }
}
