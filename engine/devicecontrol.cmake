# Camera control: the UVC transports read descriptors through libusb and send requests
# through a borrowed libuvc handle; standard controls and extension units go through the
# kernel's V4L2 and uvcvideo interfaces (linux-libc-dev headers).
include(deps/LibUsb)
include(deps/LibUvc)
target_link_libraries(mediaforge PRIVATE PkgConfig::LIBUSB PkgConfig::LIBUVC)
