// __tls and the per-thread shared buffers.
//
// One process-wide pthread key, created once through pthread_once, holds a
// pointer to each thread's ordered map; the key's destructor runs the entry
// destructors when the thread ends. No locks: a map is only ever used by the
// thread that owns it.
#include "vi/vos/VTls.h"

#include <pthread.h>

#include <cstring>
#include <map>
#include <new>

#include "vi/vos/VMem.h"

namespace _mirvo_vi {
namespace {

struct Entry {
  void* value;
  void (*dtor)(void*);
};

// Ordered by key address, so thread-exit destruction runs in ascending order.
using TlsMap = std::map<void*, Entry>;

pthread_once_t g_keyOnce = PTHREAD_ONCE_INIT;
pthread_key_t g_key;
bool g_keyOk = false;

void DestroyMap(void* p) {
  TlsMap* map = static_cast<TlsMap*>(p);
  for (auto& kv : *map) {
    if (kv.second.dtor != nullptr) kv.second.dtor(kv.second.value);
  }
  delete map;
}

void CreateKey() { g_keyOk = pthread_key_create(&g_key, DestroyMap) == 0; }

// The calling thread's map, created on first use; null when the key or the
// map cannot be created.
TlsMap* ThreadMap() {
  pthread_once(&g_keyOnce, CreateKey);
  if (!g_keyOk) return nullptr;
  TlsMap* map = static_cast<TlsMap*>(pthread_getspecific(g_key));
  if (map != nullptr) return map;
  map = new (std::nothrow) TlsMap();
  if (map == nullptr) return nullptr;
  if (pthread_setspecific(g_key, map) != 0) {
    delete map;
    return nullptr;
  }
  return map;
}

void DestroySharedBuffer(void* p) {
  CBVDBBuffer* buffer = static_cast<CBVDBBuffer*>(p);
  buffer->~CBVDBBuffer();
  CVMem::Deallocate(buffer);
}

// Owns the key block for the library's lifetime; freed at unload.
struct DefaultKeyHolder {
  DefaultKeyHolder() { CBVDBBuffer::DefaultSharedKey = CVMem::Allocate(1, VMEM_FILE, VMEM_LINE); }
  ~DefaultKeyHolder() {
    CVMem::Deallocate(CBVDBBuffer::DefaultSharedKey);
    CBVDBBuffer::DefaultSharedKey = nullptr;
  }
};

}  // namespace

void* __tls::get(void* key) {
  TlsMap* map = ThreadMap();
  if (map == nullptr) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : it->second.value;
}

int __tls::set(void* key, void* value, void (*dtor)(void*)) {
  TlsMap* map = ThreadMap();
  if (map == nullptr) return 0;
  auto it = map->find(key);
  if (it != map->end()) {
    Entry old = it->second;
    map->erase(it);
    if (old.dtor != nullptr) old.dtor(old.value);
  }
  if (value == nullptr) return 1;
  try {
    map->emplace(key, Entry{value, dtor});
  } catch (...) {
    return 0;
  }
  return 1;
}

void* CBVDBBuffer::DefaultSharedKey = nullptr;
// Dynamic initialisation at load; listed among the library's load-time statics.
static DefaultKeyHolder g_defaultKeyHolder;

CBVDBBuffer::CBVDBBuffer() : data(nullptr), size(0), used(0) {}

CBVDBBuffer::~CBVDBBuffer() { Release(); }

char* CBVDBBuffer::Allocate(unsigned int len, bool zero) {
  if (size < len) {
    Release();
    data = static_cast<char*>(CVMem::Allocate(len, VMEM_FILE, VMEM_LINE));
    if (data == nullptr) {
      Release();
      return nullptr;
    }
    size = len;
  }
  if (zero && len > 0) std::memset(data, 0, len);
  used = 0;
  return data;
}

bool CBVDBBuffer::Init(unsigned int len) { return Allocate(len, true) != nullptr; }

char* CBVDBBuffer::GetBytes(unsigned int n, unsigned int extra) {
  if (n == 0) return nullptr;
  if (size - used >= n) return data + used;
  // A request that overflows 32 bits cannot be met.
  const unsigned int needed = used + n;
  if (needed < used) return nullptr;
  const unsigned int newSize = needed + extra;
  if (newSize < needed) return nullptr;
  char* block = static_cast<char*>(CVMem::Allocate(newSize, VMEM_FILE, VMEM_LINE));
  if (block == nullptr) return nullptr;
  if (used > 0) std::memcpy(block, data, used);
  CVMem::Deallocate(data);
  data = block;
  size = newSize;
  return data + used;
}

void CBVDBBuffer::Release() {
  if (data == nullptr) return;
  CVMem::Deallocate(data);
  data = nullptr;
  size = 0;
  used = 0;
}

CBVDBBuffer* CBVDBBuffer::GetTLSSharedBuffer(void* key) {
  if (void* existing = __tls::get(key)) return static_cast<CBVDBBuffer*>(existing);
  void* mem = CVMem::Allocate(sizeof(CBVDBBuffer), VMEM_FILE, VMEM_LINE);
  if (mem == nullptr) return nullptr;
  CBVDBBuffer* buffer = new (mem) CBVDBBuffer();
  if (__tls::set(key, buffer, DestroySharedBuffer) != 1) {
    DestroySharedBuffer(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace _mirvo_vi
