set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(MSVC)
    add_compile_options(/W4 /utf-8 /Zc:preprocessor /bigobj)
else()
    add_compile_options(-Wall -Wextra -Wconversion -Wshadow)
    # A designated initialiser that leaves members at their defaults is how options are passed here.
    add_compile_options(-Wno-missing-field-initializers)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 raises these inside its own std::string and std::optional once they are inlined.
    add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
endif()

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
endif()

if(MINGW)
    add_compile_options(-Wa,-mbig-obj)
    add_link_options(-static)
    # Without a futex, the atomic waits of libstdc++ 12 check the value and then sleep on a condition that their
    # notification does not lock, so a notification between the two is lost. A stop callback that is destroyed
    # while a stop runs it on another thread waits so for its end, and a datastore worker that ended as its stop
    # came then never did, nor the join of it. Its semaphore is then the system's, which loses nothing.
    add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
endif()

if(HL_SANITIZE)
    add_compile_options(-fsanitize=${HL_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${HL_SANITIZE})
    if(HL_SANITIZE MATCHES "thread")
        # ThreadSanitizer cannot see fences, so GCC warns of every one that Asio inlines. Asio's fence around a
        # handler only doubles the ordering that its queue's mutex gives already, and that mutex the sanitizer sees.
        add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
    endif()
endif()

if(HL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang and its libFuzzer: use the preset `fuzz`")
    endif()
    # Every library reports its coverage to the fuzzer; only the fuzz targets link the fuzzer's own `main`.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Debian's libstdc++ 12 calls std::get_temporary_buffer, which it marks deprecated, in its own
    # std::stable_sort; clang, unlike GCC, blames the caller for it.
    add_compile_options(-Wno-deprecated-declarations)
endif()
