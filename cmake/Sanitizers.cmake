# Instrumented builds, each in a build folder of its own and compiled with clang:
#   -DKELPWICK_FUZZ=ON  libFuzzer targets of the readers and the MIDI input (tests/fuzz),
#                       with AddressSanitizer and UndefinedBehaviorSanitizer;
#   -DKELPWICK_TSAN=ON  everything under ThreadSanitizer, for the tests that cross threads.
# And with any compiler:
#   -DKELPWICK_ASAN=ON  everything under AddressSanitizer, for the tests of object lifetimes
#                       (windows and looks destroyed in any order).
# The default build has none of them.
option(KELPWICK_FUZZ "Build the libFuzzer targets with clang (AddressSanitizer)" OFF)
option(KELPWICK_TSAN "Build with ThreadSanitizer (clang)" OFF)
option(KELPWICK_ASAN "Build with AddressSanitizer" OFF)

if((KELPWICK_FUZZ AND KELPWICK_TSAN) OR (KELPWICK_ASAN AND (KELPWICK_FUZZ OR KELPWICK_TSAN)))
    message(FATAL_ERROR "KELPWICK_FUZZ, KELPWICK_TSAN and KELPWICK_ASAN need build folders of their own")
endif()

if((KELPWICK_FUZZ OR KELPWICK_TSAN) AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "Instrumented builds need clang: configure with -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
endif()

if(KELPWICK_FUZZ)
    # Functions that count nothing an input decides get no coverage instrumentation (see the list).
    # Its digest goes into the flags, so that a compiler cache does not hand back objects built
    # with an older list.
    set(KELPWICK_COVERAGE_IGNORE "${PROJECT_SOURCE_DIR}/tests/fuzz/coverage-ignore.txt")
    file(SHA1 "${KELPWICK_COVERAGE_IGNORE}" KELPWICK_COVERAGE_IGNORE_DIGEST)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KELPWICK_COVERAGE_IGNORE}")
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g
                        "-fsanitize-coverage-ignorelist=${KELPWICK_COVERAGE_IGNORE}"
                        -DKELPWICK_COVERAGE_IGNORE_DIGEST=${KELPWICK_COVERAGE_IGNORE_DIGEST})
    add_link_options(-fsanitize=address,undefined)
elseif(KELPWICK_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(KELPWICK_ASAN)
    add_compile_options(-fsanitize=address -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address)
endif()
