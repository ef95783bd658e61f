include_guard(GLOBAL)
find_package(GTest REQUIRED)
include(GoogleTest)
