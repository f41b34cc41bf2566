# One folder is one library, and a file's name says where it belongs:
#
#   x_test.cpp                  the folder's test program
#   x_posix.cpp, x_win32.cpp    one system only (so too x_posix_test.cpp and x_win32_test.cpp)
#   main.cpp                    the folder's program
#   anything else               the library

include(GoogleTest)

# Sets `sources` and `tests` to this system's files in the current folder.
function(hl_folder_files sources tests)
    file(GLOB files CONFIGURE_DEPENDS *.cpp *.h)
    if(WIN32)
        list(FILTER files EXCLUDE REGEX "_posix(_test)?\\.(cpp|h)$")
    else()
        list(FILTER files EXCLUDE REGEX "_win32(_test)?\\.(cpp|h)$")
    endif()
    set(test_files ${files})
    list(FILTER test_files INCLUDE REGEX "_test\\.(cpp|h)$")
    list(FILTER files EXCLUDE REGEX "(_test\\.(cpp|h)|/main\\.cpp)$")
    set(${sources} ${files} PARENT_SCOPE)
    set(${tests} ${test_files} PARENT_SCOPE)
endfunction()

# hl_test(<name> SOURCES <file>... LINK <target>...)
function(hl_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LINK} test-support)
    # Optimising the tests themselves would take longer than running them.
    target_compile_options(${name} PRIVATE $<$<NOT:$<CXX_COMPILER_ID:MSVC>>:-O0>)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-bin)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)
endfunction()

# hl_library(<name> [PUBLIC <target>...] [PRIVATE <target>...] [TEST <target>...])
# The current folder as a static library, with its tests as the program <name>-test.
function(hl_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE;TEST")
    hl_folder_files(sources tests)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
    if(HL_TESTS AND tests)
        hl_test(${name}-test SOURCES ${tests} LINK ${name} ${arg_TEST})
    endif()
endfunction()

# hl_program(<name> <library>...)
# The current folder's main.cpp as bin/<name>. Nothing else may land in bin/ under a name that begins with
# "hl-": the desktop would take it for a module.
function(hl_program name)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    install(TARGETS ${name})
endfunction()

# hl_end_to_end_test(<name> PROGRAMS <program>... [LINK <target>...])
# The current folder as one test program that drives the built programs through support/program.h.
function(hl_end_to_end_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROGRAMS;LINK")
    hl_folder_files(sources tests)
    hl_test(${name} SOURCES ${sources} ${tests} LINK ${arg_LINK})
    foreach(program IN LISTS arg_PROGRAMS)
        if(TARGET ${program})
            add_dependencies(${name} ${program})
        endif()
    endforeach()
endfunction()
