# Google Benchmark (Debian's libbenchmark-dev), for programs under bench/.
# Imported target benchmark::benchmark.
include_guard(GLOBAL)
find_package(benchmark REQUIRED)
