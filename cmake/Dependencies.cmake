find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(expat REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(minizip REQUIRED IMPORTED_TARGET minizip zlib)
pkg_check_modules(tinyxml2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(turbojpeg REQUIRED IMPORTED_TARGET libturbojpeg)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)

if(ZQ_DEVELOPMENT)
    find_package(GTest REQUIRED)
    find_library(ZINT_LIBRARY zint REQUIRED)
    pkg_check_modules(zbar REQUIRED IMPORTED_TARGET zbar)
endif()
