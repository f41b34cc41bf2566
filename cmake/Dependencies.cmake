# Every outside library is a target `deps::<name>`. They are looked up by header and library file, which
# works alike for Debian's packages and for the prefix that the Windows build fills.

function(hl_dependency name header)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LIBRARIES;WINDOWS_DEFINES;WINDOWS_LIBRARIES")
    add_library(deps::${name} INTERFACE IMPORTED)
    find_path(HL_${name}_INCLUDE_DIR ${header} REQUIRED)
    target_include_directories(deps::${name} INTERFACE ${HL_${name}_INCLUDE_DIR})
    foreach(library IN LISTS arg_LIBRARIES)
        find_library(HL_${library}_LIBRARY ${library} REQUIRED)
        target_link_libraries(deps::${name} INTERFACE ${HL_${library}_LIBRARY})
    endforeach()
    if(WIN32)
        target_compile_definitions(deps::${name} INTERFACE ${arg_WINDOWS_DEFINES})
        target_link_libraries(deps::${name} INTERFACE ${arg_WINDOWS_LIBRARIES})
    endif()
endfunction()

find_package(Threads REQUIRED)

hl_dependency(beast boost/beast.hpp WINDOWS_LIBRARIES ws2_32 mswsock)
hl_dependency(cli11 CLI/CLI.hpp)
hl_dependency(curl curl/curl.h LIBRARIES curl
              WINDOWS_DEFINES CURL_STATICLIB WINDOWS_LIBRARIES ws2_32 crypt32 bcrypt)
hl_dependency(expected tl/expected.hpp)
hl_dependency(fmt fmt/format.h LIBRARIES fmt)
hl_dependency(pcre2 pcre2.h LIBRARIES pcre2-8 WINDOWS_DEFINES PCRE2_STATIC)
hl_dependency(re2 re2/re2.h LIBRARIES re2)
hl_dependency(sodium sodium.h LIBRARIES sodium WINDOWS_DEFINES SODIUM_STATIC)
hl_dependency(sqlite sqlite3.h LIBRARIES sqlite3)
hl_dependency(toml toml++/toml.h)

if(NOT WIN32)
    hl_dependency(idn2 idn2.h LIBRARIES idn2)
    # Its headers lie in two folders, one of them beside the library, which only its own package file knows.
    find_package(DBus1 REQUIRED)
    add_library(deps::dbus INTERFACE IMPORTED)
    target_link_libraries(deps::dbus INTERFACE dbus-1)
endif()

if(HL_TESTS)
    hl_dependency(gtest gmock/gmock.h LIBRARIES gmock_main gmock gtest)
endif()
