# Helpers that keep the per-subsystem CMake files short.

set(QUILLTONE_WARNINGS -Wall -Wextra -Wno-dangling-pointer -Wno-missing-field-initializers -Werror)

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
endfunction()
