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

#include <cstddef>

#include "vi/vos/VDefine.h"
#include "vi/vos/VString.h"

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
static_assert(offsetof(CBVDBBuffer, size) == 4 && offsetof(CBVDBBuffer, used) == 8,
              "data, size, used");
#endif

/// One error record: message, module and source file texts and a line.
struct CVErrorInfo {
  CVString text;
  CVString module;
  CVString file;
  unsigned int line = 0;
};

// Passed by value to SetLastError across the interface: three texts and a
// 32-bit line, nothing else.
#if __SIZEOF_POINTER__ == 4
static_assert(sizeof(CVErrorInfo) == 28, "CVErrorInfo: three 8-byte texts and a line");
#endif

/// The engine's error-reporting interface. In this library reporting is
/// inert: SetLastError keeps nothing and GetLastError is always 0; only the
/// error slot's storage exists, bracketed by Init and Cleanup.
/// Init and Cleanup are thread-hostile (start-up and shut-down only); the
/// other operations do nothing and are thread-safe.
class VI_EXPORT CVException {
 public:
  /// Creates the error slot (three empty texts, line 0) unless it exists.
  static void Init();
  /// Destroys the error slot; nothing when there is none.
  static void Cleanup();
  /// Always 0.
  static int GetLastError();
  static void SetLastError(CVString text, const char* module, const char* file, unsigned int line);
  static void SetLastError(char* text, const char* module, const char* file, unsigned int line);
  static void SetLastError(CVString text, CVString module, CVString file, unsigned int line);
  static void SetLastError(CVErrorInfo info);
  /// A string-literal text: accepted and ignored like the others, without
  /// the deprecated conversion of the literal to `char*`.
  template <std::size_t N>
  static void SetLastError(const char (&text)[N], const char* module, const char* file,
                           unsigned int line) {
    SetLastError(const_cast<char*>(text), module, file, line);
  }
  /// Records nothing; 0.
  static int RegisterMemoryLeak(void* p, unsigned int size, const char* file, unsigned int line);
  /// Records nothing; 0.
  static int UnregisterMemoryLeak(void* p);

  /// The error slot, or null. Not exported.
  VI_HIDDEN static CVErrorInfo* SlotForTesting();
};

}  // namespace _mirvo_vi

#endif  // TESSEL_VI_VOS_VTLS_H
