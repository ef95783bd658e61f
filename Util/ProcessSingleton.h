// The one instance of a class for the whole process, made on first use under a lock and never
// destroyed (it lives until the process ends).
#pragma once

#include <QMutex>

// `make` builds the instance (a lambda inside the class can reach a private constructor).
template <class T, class Make>
T* processSingleton(Make make)
{
    static QMutex lock;
    static T* instance = nullptr;
    QMutexLocker guard(&lock);
    if (!instance) {
        instance = make();
    }
    return instance;
}
