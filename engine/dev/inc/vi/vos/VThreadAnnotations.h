// Lock annotations for clang's thread-safety analysis (-Wthread-safety):
// which lock guards which data, and which functions need, take or release a
// lock. They expand to clang attributes and to nothing on other compilers,
// so they cost nothing at run time and change no layout. The host lane
// compiles the libraries with clang and -Wthread-safety -Werror.
//
// Prefixed VI_ so that they cannot clash with macros of the same purpose in
// an embedding engine that includes these headers.
#ifndef TESSEL_VI_VOS_VTHREADANNOTATIONS_H
#define TESSEL_VI_VOS_VTHREADANNOTATIONS_H

#if defined(__clang__)
#define VI_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VI_THREAD_ANNOTATION(x)
#endif

/// A class whose objects are locks ("mutex").
#define VI_CAPABILITY(name) VI_THREAD_ANNOTATION(capability(name))
/// An RAII class that holds a lock for its lifetime.
#define VI_SCOPED_CAPABILITY VI_THREAD_ANNOTATION(scoped_lockable)
/// The member or variable is read and written only while `lock` is held.
#define VI_GUARDED_BY(lock) VI_THREAD_ANNOTATION(guarded_by(lock))
/// The function must be called with the locks held (exclusively).
#define VI_EXCLUSIVE_LOCKS_REQUIRED(...) \
  VI_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
/// The function takes the locks (exclusively) and returns holding them.
#define VI_ACQUIRE(...) VI_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
/// The function releases the locks, held exclusively or shared.
#define VI_RELEASE(...) VI_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VI_RELEASE_GENERIC(...) VI_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
/// The function holds the lock (exclusively or shared) when it returns
/// `success` (the first argument).
#define VI_TRY_ACQUIRE(...) VI_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define VI_TRY_ACQUIRE_SHARED(...) \
  VI_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
/// The function's body is not analysed: lock primitives themselves, whose
/// platform calls carry no annotations.
#define VI_NO_THREAD_SAFETY_ANALYSIS VI_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // TESSEL_VI_VOS_VTHREADANNOTATIONS_H
