# OpenCV 4.6 (Debian's libopencv-dev). Its modules come as imported targets opencv_<module>
# (opencv_core, opencv_imgproc, ...), global so that every folder including this file sees
# them, whichever folder included it first.
include_guard(GLOBAL)
find_package(OpenCV 4 REQUIRED GLOBAL)
