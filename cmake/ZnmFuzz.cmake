# The libFuzzer build: clang only, every library instrumented for coverage and built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets linked with libFuzzer's
# own main. Included before the layers are defined, so that they all take the flags.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZNM_FUZZ needs clang (configure with CC=clang-14 CXX=clang++-14)")
endif()
set(ZNM_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_compile_options(-fsanitize=fuzzer-no-link ${ZNM_FUZZ_FLAGS})
add_link_options(-fsanitize=address,undefined)
# The smoke pass is a CTest test of its own; enable_testing here keeps it visible from the
# top of the build folder even with the unit tests switched off.
enable_testing()
