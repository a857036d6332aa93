package com.mirvo.tessel.util.common;

import java.security.GeneralSecurityException;
import javax.crypto.Cipher;
import javax.crypto.SecretKeyFactory;
import javax.crypto.spec.DESedeKeySpec;
import javax.crypto.spec.IvParameterSpec;

/**
 * The SDK's message cipher. {@link #encryptNative}/{@link #decryptNative}
 * live in libtessel_base, which supplies the 24-byte key and 8-byte vector
 * and calls back {@link #encrypt}/{@link #decrypt} (signature "([B[B[B)[B").
 *
 * <p>The cipher is triple DES in CBC mode with PKCS#5 padding. The
 * {@code last…ForTesting} fields record the arguments of the latest
 * callback so tests can check what native code passed.
 */
public class MessageUtil {
    static {
        System.loadLibrary("tessel_base");
    }

    public static volatile byte[] lastKeyForTesting;
    public static volatile byte[] lastIvForTesting;
    public static volatile byte[] lastPayloadForTesting;
    public static volatile int callbackCountForTesting;

    public static native byte[] encryptNative(byte[] payload);

    public static native byte[] decryptNative(byte[] payload);

    public static byte[] encrypt(byte[] key, byte[] iv, byte[] payload) {
        return run(Cipher.ENCRYPT_MODE, key, iv, payload);
    }

    public static byte[] decrypt(byte[] key, byte[] iv, byte[] payload) {
        return run(Cipher.DECRYPT_MODE, key, iv, payload);
    }

    private static byte[] run(int mode, byte[] key, byte[] iv, byte[] payload) {
        lastKeyForTesting = key;
        lastIvForTesting = iv;
        lastPayloadForTesting = payload;
        callbackCountForTesting++;
        if (key == null || iv == null || payload == null) {
            return null;
        }
        try {
            SecretKeyFactory factory = SecretKeyFactory.getInstance("DESede");
            Cipher cipher = Cipher.getInstance("DESede/CBC/PKCS5Padding");
            cipher.init(mode, factory.generateSecret(new DESedeKeySpec(key)),
                        new IvParameterSpec(iv));
            return cipher.doFinal(payload);
        } catch (GeneralSecurityException e) {
            return null;
        }
    }
}
