# Instrumented builds, each in a build folder of its own and compiled with clang:
#   -DKELPWICK_FUZZ=ON  libFuzzer targets of the readers and the MIDI input (tests/fuzz),
#                       with AddressSanitizer and UndefinedBehaviorSanitizer;
#   -DKELPWICK_TSAN=ON  everything under ThreadSanitizer, for the tests that cross threads;
#   -DKELPWICK_ASAN=ON  everything under AddressSanitizer, for the window's lifetime tests.
# The default build has neither.
option(KELPWICK_FUZZ "Build the libFuzzer targets with clang (AddressSanitizer)" OFF)
option(KELPWICK_TSAN "Build with ThreadSanitizer (clang)" OFF)
option(KELPWICK_ASAN "Build with AddressSanitizer (clang)" OFF)

if((KELPWICK_FUZZ AND KELPWICK_TSAN) OR (KELPWICK_ASAN AND (KELPWICK_FUZZ OR KELPWICK_TSAN)))
    message(FATAL_ERROR "KELPWICK_FUZZ, KELPWICK_TSAN and KELPWICK_ASAN need build folders of their own")
endif()

if((KELPWICK_FUZZ OR KELPWICK_TSAN OR KELPWICK_ASAN) AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "Instrumented builds need clang: configure with -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
endif()

if(KELPWICK_FUZZ)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
elseif(KELPWICK_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(KELPWICK_ASAN)
    add_compile_options(-fsanitize=address -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address)
endif()
