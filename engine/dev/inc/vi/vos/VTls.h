// Per-thread state for the engine: `__tls`, a per-thread map from a pointer
// key to a value with its own destructor; `CBVDBBuffer`, a growable byte
// buffer, one of which per thread and key is handed out by
// GetTLSSharedBuffer; and `CVException`, the error-reporting interface whose
// operations are inert in this library.
//
// `__tls` is thread-safe: each thread only ever touches its own map.
// A CBVDBBuffer is thread-compatible; a shared buffer belongs to the thread
// that obtained it and must not be handed to another.
#ifndef TESSEL_VI_VOS_VTLS_H
#define TESSEL_VI_VOS_VTLS_H

#include "vi/vos/VDefine.h"

namespace _mirvo_vi {

/// Per-thread map from a key (compared by address) to a value and the
/// destructor that releases it. Entries of a thread are destroyed in
/// ascending key-address order when the thread ends.
class VI_EXPORT __tls {
 public:
  /// The value the calling thread stored for `key`, or null.
  static void* get(void* key);
  /// Replaces the entry for `key`: an existing entry's destructor runs on its
  /// old value and the entry is removed; then a non-null `value` is stored
  /// with `dtor` (null `dtor`: released without a call). A null `value`
  /// therefore erases. Returns 1; 0 when the thread's map cannot be created
  /// or grown (`value` is then not stored and stays the caller's).
  static int set(void* key, void* value, void (*dtor)(void*));
};

/// Growable byte buffer. `data` comes from CVMem and is owned by the buffer;
/// pointers returned by Allocate and GetBytes stay valid until the next call
/// that grows or releases the buffer.
class VI_EXPORT CBVDBBuffer {
 public:
  CBVDBBuffer();
  ~CBVDBBuffer();

  /// Ensures at least `len` bytes: a smaller block is replaced by one of
  /// exactly `len` bytes (on failure everything is released and null is
  /// returned). `zero` clears the first `len` bytes. Resets `used` to 0.
  char* Allocate(unsigned int len, bool zero);
  /// Allocate(len, true) succeeded.
  bool Init(unsigned int len);
  /// `n` free bytes after the used part: data + used. Grows to
  /// used + n + extra bytes (keeping the used bytes) when the free part is
  /// smaller. Null for n == 0 or when growing fails (buffer unchanged).
  char* GetBytes(unsigned int n, unsigned int extra);
  char* GetData() const { return data; }
  unsigned int GetSize() const { return size; }
  unsigned int GetUsed() const { return used; }
  /// Frees the block; data null, size and used 0.
  void Release();

  /// The calling thread's buffer for `key`, created empty on first use and
  /// destroyed when the thread ends. Pass DefaultSharedKey for the common
  /// scratch buffer or an address of your own for a private one. Null only
  /// when memory runs out.
  static CBVDBBuffer* GetTLSSharedBuffer(void* key);

  /// Address of a 1-byte block allocated at library load; only a key.
  static void* DefaultSharedKey;

  // Fields are part of the interface layout.
  char* data;
  unsigned int size;
  unsigned int used;

 private:
  CBVDBBuffer(const CBVDBBuffer&) = delete;
  CBVDBBuffer& operator=(const CBVDBBuffer&) = delete;
};

#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CBVDBBuffer) == 12, "CBVDBBuffer layout");
#endif

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VTLS_H
