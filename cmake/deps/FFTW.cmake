# FFTW 3 in single precision (Debian's libfftw3-dev), with the thread-safe planner of
# fftw3f_threads. Imported target PkgConfig::FFTW3F; link FFTW3F_THREADS_LIBRARY as well
# where plans are made on more than one thread.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET GLOBAL fftw3f)
find_library(FFTW3F_THREADS_LIBRARY fftw3f_threads HINTS ${FFTW3F_LIBRARY_DIRS} REQUIRED)
