# System libraries, all from Debian packages installed by scripts/deps.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libcrypto)

# Debian ships cpp-httplib compiled (libcpp-httplib.so) with TLS, zlib and brotli
# support; its pkg-config flags must be used so that our view of its classes matches
# the library's. The stand-in servers use it without TLS.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(ypk_httplib INTERFACE)
target_link_libraries(ypk_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

# The LZMA SDK ships as C sources (Debian lzma-dev); they are compiled into the project.
set(YPK_LZMA_SDK_DIR /usr/include/lzma)
add_library(ypk_lzma_sdk STATIC
  ${YPK_LZMA_SDK_DIR}/LzFind.c
  ${YPK_LZMA_SDK_DIR}/LzmaDec.c
  ${YPK_LZMA_SDK_DIR}/LzmaEnc.c)
target_include_directories(ypk_lzma_sdk SYSTEM PUBLIC ${YPK_LZMA_SDK_DIR})
target_compile_definitions(ypk_lzma_sdk PRIVATE _7ZIP_ST)
# Optimised in every build type: each encoder start clears a dictionary-sized match finder,
# which dominates the build-time map compile in debug builds.
target_compile_options(ypk_lzma_sdk PRIVATE ${YPK_THIRD_PARTY_FLAGS} -O2)

# libosmium reads the OpenStreetMap extract; only the data tools use it.
find_path(YPK_OSMIUM_INCLUDE osmium/io/pbf_input.hpp)
if(YPK_OSMIUM_INCLUDE)
  add_library(ypk_osmium INTERFACE)
  target_include_directories(ypk_osmium SYSTEM INTERFACE "${YPK_OSMIUM_INCLUDE}")
  target_link_libraries(ypk_osmium INTERFACE ZLIB::ZLIB Threads::Threads)
endif()
