/* Preloaded into the ThreadSanitizer test programs: tells the sanitizer about Qt's locks.
 *
 * Qt 5 builds QMutex, QReadWriteLock and QWaitCondition on futexes inside libQt5Core, which is
 * not instrumented, so the sanitizer sees no ordering between code that takes the same Qt
 * lock and reports every access it guards as a race. These wrappers take the place of the
 * out-of-line lock calls our code makes (calls inside Qt itself stay bound to Qt), run the
 * real call and announce an acquire after taking and a release before giving up the lock on
 * the lock's address.
 *
 * Qt also hands work between threads through its own futex-guarded lists: a connection made on
 * one thread is seen by a signal emitted on another, and a queued call's closure travels
 * through the receiver's event queue. The wrappers at the end announce those hand-overs.
 *
 * GLib's GMutex is a futex on Linux as well: the same announcements are made for the
 * g_mutex and g_cond calls made from outside GLib (our code, GStreamer). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

void __tsan_acquire(void* addr);
void __tsan_release(void* addr);

/* QDeadlineTimer, passed by value: two 64-bit words. */
typedef struct {
    long long t1;
    unsigned t2;
    unsigned type;
} DeadlineTimer;

static void* real(const char* name)
{
    void* f = dlvsym(RTLD_NEXT, name, "Qt_5");
    if (!f)
        f = dlsym(RTLD_NEXT, name);
    if (!f)
        abort();
    return f;
}

#define REAL(type, name)                                                                           \
    static void* slot_;                                                                            \
    void* found_ = __atomic_load_n(&slot_, __ATOMIC_ACQUIRE);                                      \
    if (!found_) {                                                                                 \
        found_ = real(#name);                                                                      \
        __atomic_store_n(&slot_, found_, __ATOMIC_RELEASE);                                        \
    }                                                                                              \
    __typeof__(type) fn = (__typeof__(type))found_

/* QMutex::lock(), unlock(), tryLock(int) */
void _ZN6QMutex4lockEv(void* self)
{
    REAL(void (*)(void*), _ZN6QMutex4lockEv);
    fn(self);
    __tsan_acquire(self);
}

void _ZN6QMutex6unlockEv(void* self)
{
    REAL(void (*)(void*), _ZN6QMutex6unlockEv);
    __tsan_release(self);
    fn(self);
}

int _ZN6QMutex7tryLockEi(void* self, int timeout)
{
    REAL(int (*)(void*, int), _ZN6QMutex7tryLockEi);
    const int locked = fn(self, timeout) & 0xff;
    if (locked)
        __tsan_acquire(self);
    return locked;
}

/* QReadWriteLock: readers and writers both order against the last unlock. */
void _ZN14QReadWriteLock11lockForReadEv(void* self)
{
    REAL(void (*)(void*), _ZN14QReadWriteLock11lockForReadEv);
    fn(self);
    __tsan_acquire(self);
}

void _ZN14QReadWriteLock12lockForWriteEv(void* self)
{
    REAL(void (*)(void*), _ZN14QReadWriteLock12lockForWriteEv);
    fn(self);
    __tsan_acquire(self);
}

int _ZN14QReadWriteLock14tryLockForReadEi(void* self, int timeout)
{
    REAL(int (*)(void*, int), _ZN14QReadWriteLock14tryLockForReadEi);
    const int locked = fn(self, timeout) & 0xff;
    if (locked)
        __tsan_acquire(self);
    return locked;
}

int _ZN14QReadWriteLock15tryLockForWriteEi(void* self, int timeout)
{
    REAL(int (*)(void*, int), _ZN14QReadWriteLock15tryLockForWriteEi);
    const int locked = fn(self, timeout) & 0xff;
    if (locked)
        __tsan_acquire(self);
    return locked;
}

void _ZN14QReadWriteLock6unlockEv(void* self)
{
    REAL(void (*)(void*), _ZN14QReadWriteLock6unlockEv);
    __tsan_release(self);
    fn(self);
}

/* QWaitCondition::wait gives the lock up and takes it again inside Qt. */
int _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void* self, void* mutex, DeadlineTimer deadline)
{
    REAL(int (*)(void*, void*, DeadlineTimer), _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer);
    __tsan_release(mutex);
    const int woken = fn(self, mutex, deadline) & 0xff;
    __tsan_acquire(mutex);
    return woken;
}

int _ZN14QWaitCondition4waitEP6QMutexm(void* self, void* mutex, unsigned long time)
{
    REAL(int (*)(void*, void*, unsigned long), _ZN14QWaitCondition4waitEP6QMutexm);
    __tsan_release(mutex);
    const int woken = fn(self, mutex, time) & 0xff;
    __tsan_acquire(mutex);
    return woken;
}

int _ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer(void* self, void* lock, DeadlineTimer deadline)
{
    REAL(int (*)(void*, void*, DeadlineTimer), _ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer);
    __tsan_release(lock);
    const int woken = fn(self, lock, deadline) & 0xff;
    __tsan_acquire(lock);
    return woken;
}

int _ZN14QWaitCondition4waitEP14QReadWriteLockm(void* self, void* lock, unsigned long time)
{
    REAL(int (*)(void*, void*, unsigned long), _ZN14QWaitCondition4waitEP14QReadWriteLockm);
    __tsan_release(lock);
    const int woken = fn(self, lock, time) & 0xff;
    __tsan_acquire(lock);
    return woken;
}

/* Connections: connecting publishes the slot object (and whatever the code set up before) to
 * every later emission of the sender's signals, on any thread. QObject::connectImpl returns a
 * QMetaObject::Connection in memory the caller provides (first, hidden argument). */
void* _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    void* result, const void* sender, void** signal, const void* receiver, void** slotPtr, void* slot,
    int type, const int* types, const void* senderMetaObject)
{
    REAL(void* (*)(void*, const void*, void**, const void*, void**, void*, int, const int*, const void*),
         _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject);
    __tsan_release((void*)sender);
    return fn(result, sender, signal, receiver, slotPtr, slot, type, types, senderMetaObject);
}

/* QMetaObject::activate, called by every signal: orders the emission after the connections. */
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(void* sender, const void* meta, int index, void** argv)
{
    REAL(void (*)(void*, const void*, int, void**), _ZN11QMetaObject8activateEP7QObjectPKS_iPPv);
    __tsan_acquire(sender);
    fn(sender, meta, index, argv);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(void* sender, int offset, int index, void** argv)
{
    REAL(void (*)(void*, int, int, void**), _ZN11QMetaObject8activateEP7QObjectiiPPv);
    __tsan_acquire(sender);
    fn(sender, offset, index, argv);
}

/* Queued calls (QMetaObject::invokeMethod with a functor): Qt keeps the closure in a slot object
 * ({reference count, implementation function}) that it calls on the receiver's thread and
 * destroys on whichever thread drops the last reference. The closure is wrapped in a slot object
 * of our own whose implementation announces the hand-over before calling or destroying the
 * closure, and after calling it (the posting thread may drop the last reference later). */
typedef void (*SlotImpl)(int which, void* self, void* receiver, void** args, char* ret);

typedef struct {
    int ref; /* QAtomicInt, changed by Qt */
    SlotImpl impl;
    void* inner;
} WrappedSlot;

enum { SlotDestroy = 0, SlotCall = 1 };

static void wrappedSlotImpl(int which, void* self, void* receiver, void** args, char* ret)
{
    WrappedSlot* w = (WrappedSlot*)self;
    SlotImpl inner = *(SlotImpl*)((char*)w->inner + sizeof(void*));
    __tsan_acquire(w);
    if (which == SlotDestroy) {
        /* The closure's own count is still one: the wrapper held its only reference. */
        inner(SlotDestroy, w->inner, NULL, NULL, NULL);
        free(w);
        return;
    }
    inner(which, w->inner, receiver, args, ret);
    if (which == SlotCall)
        __tsan_release(w);
}

int _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    void* object, void* slot, int type, void* ret)
{
    REAL(int (*)(void*, void*, int, void*),
         _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv);
    WrappedSlot* w = slot ? (WrappedSlot*)malloc(sizeof *w) : NULL;
    if (!w)
        return fn(object, slot, type, ret) & 0xff;
    w->ref = 1;
    w->impl = wrappedSlotImpl;
    w->inner = slot;
    __tsan_release(w);
    return fn(object, w, type, ret) & 0xff;
}

/* GLib: GMutex and the GCond waits that give it up and take it again. */
void g_mutex_lock(void* mutex)
{
    REAL(void (*)(void*), g_mutex_lock);
    fn(mutex);
    __tsan_acquire(mutex);
}

int g_mutex_trylock(void* mutex)
{
    REAL(int (*)(void*), g_mutex_trylock);
    const int locked = fn(mutex);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}

void g_mutex_unlock(void* mutex)
{
    REAL(void (*)(void*), g_mutex_unlock);
    __tsan_release(mutex);
    fn(mutex);
}

void g_cond_wait(void* cond, void* mutex)
{
    REAL(void (*)(void*, void*), g_cond_wait);
    __tsan_release(mutex);
    fn(cond, mutex);
    __tsan_acquire(mutex);
}

int g_cond_wait_until(void* cond, void* mutex, long long endTime)
{
    REAL(int (*)(void*, void*, long long), g_cond_wait_until);
    __tsan_release(mutex);
    const int woken = fn(cond, mutex, endTime);
    __tsan_acquire(mutex);
    return woken;
}
