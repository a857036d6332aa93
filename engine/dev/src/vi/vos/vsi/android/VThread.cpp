// CVThread over POSIX threads. The object's thread record (identifier and
// creation attributes) is a counted block; the start arguments travel in a
// separate block that the new thread frees itself, so the record may be
// released while the thread is still starting.
#include "vi/vos/vsi/android/VThread.h"

#include <errno.h>
#include <pthread.h>
#include <stdint.h>
#include <sys/prctl.h>

#include "vi/vos/VMem.h"
#include "vi/vos/VTempl.h"

namespace _mirvo_vi {
namespace {

// Starts, joins and compares POSIX threads through a record that m_hThread owns, a null handle
// meaning that the object holds none. CreateThread fills the record locally and publishes it only
// after pthread_create succeeds, so a failure on the way leaves the object empty. Releasing the
// record neither stops nor joins the thread, and Join reads the identifier from it, so a caller
// that wants to wait must join before the record is released.
struct ThreadRecord {
  pthread_t id;
  pthread_attr_t attr;
  bool attrInit;  // attr holds initialised attributes that must be destroyed
};

struct StartBlock {
  unsigned int (*proc)(void*);
  void* param;
};

ThreadRecord* Rec(void* h) { return static_cast<ThreadRecord*>(h); }

// Nulls the caller's handle, so a second release does nothing. CreateThread passes a local copy,
// as m_hThread is not set yet.
void ReleaseRecord(void*& h) {
  ThreadRecord* r = Rec(h);
  if (r == nullptr) return;
  if (r->attrInit) pthread_attr_destroy(&r->attr);
  DeleteCounted(r);
  h = nullptr;
}

// Not noexcept: TerminateSelf ends the thread by unwinding through here.
void* ThreadStart(void* arg) {
  StartBlock start = *static_cast<StartBlock*>(arg);
  // Freed before proc runs, because proc may end the thread through TerminateSelf and never return
  // here.
  CVMem::Deallocate(arg);
  unsigned int rc = start.proc(start.param);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(rc));
}

}  // namespace

CVThread::CVThread() : m_hThread(nullptr), m_nReserved(0), m_nStackSize(0) {}

CVThread::~CVThread() { ReleaseRecord(m_hThread); }

CVThread::CVThread(CVThread&& o) noexcept
    : m_hThread(o.m_hThread), m_nReserved(0), m_nStackSize(o.m_nStackSize) {
  o.m_hThread = nullptr;
}

CVThread& CVThread::operator=(CVThread&& o) noexcept {
  if (this != &o) {
    ReleaseRecord(m_hThread);
    m_hThread = o.m_hThread;
    m_nStackSize = o.m_nStackSize;
    o.m_hThread = nullptr;
  }
  return *this;
}

int CVThread::CreateThread(unsigned int (*proc)(void*), void* param, EThreadCreateStatus /*status*/) {
  if (m_hThread != nullptr || proc == nullptr) return 0;
  ThreadRecord* r = NewCounted<ThreadRecord>(1);
  if (r == nullptr) return 0;
  void* record = r;
  if (pthread_attr_init(&r->attr) != 0) {
    ReleaseRecord(record);
    return 0;
  }
  // Set only after the init succeeded, so the failure path above does not destroy attributes that
  // were never initialised.
  r->attrInit = true;
  if (m_nStackSize > 0 &&
      pthread_attr_setstacksize(&r->attr, static_cast<size_t>(m_nStackSize)) != 0) {
    ReleaseRecord(record);
    return 0;
  }
  StartBlock* start = static_cast<StartBlock*>(CVMem::Allocate(sizeof(StartBlock), VMEM_FILE, VMEM_LINE));
  if (start == nullptr) {
    ReleaseRecord(record);
    return 0;
  }
  start->proc = proc;
  start->param = param;
  if (pthread_create(&r->id, &r->attr, ThreadStart, start) != 0) {
    // No thread was started to free the block, so it is still owned here.
    CVMem::Deallocate(start);
    ReleaseRecord(record);
    return 0;
  }
  m_hThread = r;
  return 1;
}

int CVThread::SetThreadStackSize(int size) {
  if (size <= 0) return 0;
  m_nStackSize = size;
  return 1;
}

// Reads the record, not m_nStackSize: after SetThreadStackSize(65536) alone this still gives 0, as
// the size reaches the attributes in CreateThread.
int CVThread::GetThreadStackSize() {
  ThreadRecord* r = Rec(m_hThread);
  if (r == nullptr || !r->attrInit) return 0;
  size_t size = 0;
  if (pthread_attr_getstacksize(&r->attr, &size) != 0) return 0;
  return static_cast<int>(size);
}

int CVThread::SetThreadPriority(int /*priority*/) { return 0; }

int CVThread::GetThreadPriority() { return 1; }

void* CVThread::GetHandle() { return m_hThread; }

int CVThread::TerminateThread(unsigned int /*exitCode*/) {
  if (m_hThread == nullptr) return 0;
  ReleaseRecord(m_hThread);
  return 1;
}

int CVThread::Join() {
  ThreadRecord* r = Rec(m_hThread);
  // Results here are errno values, so success is 0, unlike the 1 that CreateThread returns.
  if (r == nullptr) return ESRCH;
  return pthread_join(r->id, nullptr);
}

void CVThread::TerminateSelf() {
  pthread_detach(pthread_self());
  pthread_exit(nullptr);
}

int CVThread::SetName(void* name) {
  return prctl(PR_SET_NAME, reinterpret_cast<unsigned long>(name), 0, 0, 0);
}

// The record carries only an identifier; attrInit stays false, so release skips the attributes. If
// allocation fails, the result is empty and ThreadIsEqual matches it with nothing.
CVThread CVThread::GetCurrentThread() {
  CVThread t;
  ThreadRecord* r = NewCounted<ThreadRecord>(1);
  if (r != nullptr) {
    r->id = pthread_self();
    t.m_hThread = r;
  }
  return t;
}

int CVThread::ThreadIsEqual(const CVThread& a, const CVThread& b) {
  ThreadRecord* ra = Rec(a.m_hThread);
  ThreadRecord* rb = Rec(b.m_hThread);
  if (ra == nullptr || rb == nullptr) return 0;
  return pthread_equal(ra->id, rb->id) != 0 ? 1 : 0;
}

}  // namespace _mirvo_vi
