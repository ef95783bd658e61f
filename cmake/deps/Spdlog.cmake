# spdlog: the main program's log (asynchronous file sink). Debian builds it against the
# system's fmt library.
include_guard(GLOBAL)
find_package(spdlog REQUIRED)
