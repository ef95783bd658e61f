# dlib 19.24 (Debian's libdlib-dev) as the imported target dlib::dlib; the 68-point shape
# predictor model comes from libdlib-data (/usr/share/dlib).
include_guard(GLOBAL)
find_package(dlib REQUIRED GLOBAL)
set(LUMI_DLIB_MODEL_DIR /usr/share/dlib CACHE PATH "Folder of dlib's shape predictor models")
