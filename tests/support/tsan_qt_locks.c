/* Preloaded into the ThreadSanitizer test programs: tells the sanitizer about Qt's locks.
 *
 * Qt 5 builds QMutex, QReadWriteLock and QWaitCondition on futexes inside libQt5Core, which is
 * not instrumented, so the sanitizer sees no ordering between code that takes the same Qt
 * lock and reports every access it guards as a race. These wrappers take the place of the
 * out-of-line lock calls our code makes (calls inside Qt itself stay bound to Qt), run the
 * real call and announce an acquire after taking and a release before giving up the lock on
 * the lock's address. */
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
