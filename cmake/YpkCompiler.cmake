# Warnings, sanitizers and the compiler cache for every target of the project.

find_program(YPK_CCACHE ccache)
if(YPK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${YPK_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${YPK_CCACHE}")
endif()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# Our own code is held to these; third-party sources compiled in get YPK_THIRD_PARTY_FLAGS.
set(YPK_WARNING_FLAGS -Wall -Wextra -Werror=format-security -Wformat=2)
set(YPK_THIRD_PARTY_FLAGS -w)

if(YPK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(YPK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(YPK_SANITIZE STREQUAL "fuzzer")
  # Coverage-guided fuzzing with clang's libFuzzer (scripts/fuzz): everything is built for
  # coverage under ASan and UBSan; only the fuzz targets link the fuzzing engine.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(NOT YPK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "YPK_SANITIZE must be empty, 'address', 'thread' or 'fuzzer'")
endif()

# A sanitizer's report names functions and lines, which line tables give; full debug
# information makes the objects several times larger and the build a fifth slower. It
# comes after the build type's -g, so it wins.
if(YPK_SANITIZE STREQUAL "address" OR YPK_SANITIZE STREQUAL "thread")
  add_compile_options(-g1)
endif()
