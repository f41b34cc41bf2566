# Writes the files of a folder as the table that hl-server/endpoints/embedded_assets.h declares.
#
#   cmake -DFOLDER=<folder> -DOUTPUT=<file.cpp> -P PackWebFiles.cmake
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE paths RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT paths)
list(LENGTH paths count)
string(TIMESTAMP now "%s" UTC)

# Characters and not a string literal: some compilers limit a literal's length.
set(arrays "")
set(entries "")
foreach(path IN LISTS paths)
    file(SHA256 ${FOLDER}/${path} digest)
    file(SIZE ${FOLDER}/${path} size)
    if(NOT packed_${digest})
        set(packed_${digest} TRUE)
        file(READ ${FOLDER}/${path} bytes HEX)
        string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${bytes}")
        string(APPEND arrays "constexpr char k${digest}[] = {${bytes}0};\n")
    endif()
    string(REGEX REPLACE "(..)" "0x\\1," digest_bytes ${digest})
    string(APPEND entries
           "    EmbeddedAsset{R\"path(${path})path\", {k${digest}, ${size}}, {${digest_bytes}}, ${now}, ${now}},\n")
endforeach()

file(WRITE ${OUTPUT} "// Written by cmake/PackWebFiles.cmake.
#include \"hl-server/endpoints/embedded_assets.h\"

namespace hl::server {
namespace {

${arrays}
constexpr std::array<EmbeddedAsset, ${count}> kAssets{
${entries}};

}  // namespace

std::span<const EmbeddedAsset> embedded_assets() {
    return kAssets;
}

}  // namespace hl::server
")
