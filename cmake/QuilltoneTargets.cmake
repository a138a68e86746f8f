# Helpers that keep the per-subsystem CMake files short.

set(QUILLTONE_WARNINGS -Wall -Wextra -Wno-dangling-pointer -Wno-missing-field-initializers -Werror)

# Most of the time spent compiling a project source goes into parsing the
# framework's headers, which every source includes. They are parsed once per
# build folder into a precompiled header: one for the program's code, one for
# the tests and benchmarks (with GoogleTest's headers). The first target of
# each kind makes it and the others, whose flags are the same, reuse it.
option(QUILLTONE_PRECOMPILED_HEADERS "Parse the framework's headers once per build folder" ON)
set(QUILLTONE_PCH_code  <juce_audio_utils/juce_audio_utils.h>)
set(QUILLTONE_PCH_tests <juce_audio_utils/juce_audio_utils.h> <gtest/gtest.h> <gmock/gmock.h>)

# quilltone_precompiled_headers(<target> code|tests)
function(quilltone_precompiled_headers target kind)
    if(NOT QUILLTONE_PRECOMPILED_HEADERS)
        return()
    endif()
    # A header that cannot be used (flags differ from the target that made
    # it) is an error rather than a silent full parse. The compiler cache can
    # hash a source that uses it only from the preprocessor's view of it.
    target_compile_options(${target} PRIVATE -Winvalid-pch -fpch-preprocess)
    get_property(_owner GLOBAL PROPERTY QUILLTONE_PCH_OWNER_${kind})
    if(_owner)
        target_precompile_headers(${target} REUSE_FROM ${_owner})
    else()
        target_precompile_headers(${target} PRIVATE ${QUILLTONE_PCH_${kind}})
        set_property(GLOBAL PROPERTY QUILLTONE_PCH_OWNER_${kind} ${target})
    endif()
endfunction()

# quilltone_subsystem(<target> <folder> [LINK <libs...>])
# A static library of every .cpp under src/<folder> (sub-folders included).
function(quilltone_subsystem target folder)
    cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp"
        "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
    # The program's entry point belongs to the executable, not to a library.
    list(FILTER _sources EXCLUDE REGEX "/src/app/Main\\.cpp$")
    if(NOT _sources)
        set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
        file(WRITE "${_empty}" "// ${target} has no sources yet\n")
        set(_sources "${_empty}")
    endif()
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC quilltone_juce ${ARG_LINK})
    target_compile_options(${target} PRIVATE ${QUILLTONE_WARNINGS})
    quilltone_precompiled_headers(${target} code)
endfunction()
