# Writes the C++ side of the embedded pictures.
#   cmake -DMODE=header|data -DOUTPUT=<file> -DPNGS=<png>|<png>... -P EmbedImages.cmake
# header: one array and one size per picture, named after its file ("ButtonPlay.png"
#         gives ButtonPlay_png and ButtonPlay_pngSize), and the two name lists.
# data:   the bytes of every picture, in the order given.
# The header (written at configure time) is replaced only when its text changes.

string(REPLACE "|" ";" _pngs "${PNGS}")
list(LENGTH _pngs _count)

set(_text "// Written by src/app/images/EmbedImages.cmake from the pictures in src/app/images.\n\n")

if(MODE STREQUAL "header")
    string(APPEND _text "#pragma once\n\nnamespace EmbeddedImages\n{\n")
    foreach(_png IN LISTS _pngs)
        get_filename_component(_file "${_png}" NAME)
        string(REPLACE "." "_" _resource "${_file}")
        string(APPEND _text "extern const char ${_resource}[];\nextern const int ${_resource}Size;\n")
    endforeach()
    string(APPEND _text "\nconstexpr int resourceCount = ${_count};\n"
        "/** Resource names (\"ButtonPlay_png\"), in byte order of the file names. */\n"
        "extern const char* const resourceNames[resourceCount];\n"
        "/** The file each resource was made from (\"ButtonPlay.png\"), in the same order. */\n"
        "extern const char* const sourceFileNames[resourceCount];\n"
        "/** The bytes and byte counts of the resources, in the same order. */\n"
        "extern const char* const resourceData[resourceCount];\n"
        "extern const int resourceSizes[resourceCount];\n}\n")
elseif(MODE STREQUAL "data")
    string(APPEND _text "#include \"EmbeddedImageData.h\"\n\nnamespace EmbeddedImages\n{\n")
    set(_names "")
    set(_files "")
    set(_data "")
    set(_sizes "")
    foreach(_png IN LISTS _pngs)
        get_filename_component(_file "${_png}" NAME)
        string(REPLACE "." "_" _resource "${_file}")
        file(READ "${_png}" _hex HEX)
        string(LENGTH "${_hex}" _hex_length)
        math(EXPR _size "${_hex_length} / 2")
        # Character literals, 32 a line.
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'%\\1'," _bytes "${_hex}")
        string(REPEAT "'%..'," 32 _line)
        string(REGEX REPLACE "(${_line})" "\\1\n" _bytes "${_bytes}")
        string(REPLACE "%" "\\x" _bytes "${_bytes}")
        string(APPEND _text
            "const char ${_resource}[] = {\n${_bytes}0 };\n"
            "const int ${_resource}Size = ${_size};\n\n")
        string(APPEND _names "    \"${_resource}\",\n")
        string(APPEND _files "    \"${_file}\",\n")
        string(APPEND _data "    ${_resource},\n")
        string(APPEND _sizes "    ${_size},\n")
    endforeach()
    string(APPEND _text "const char* const resourceNames[resourceCount] = {\n${_names}};\n\n"
        "const char* const sourceFileNames[resourceCount] = {\n${_files}};\n\n"
        "const char* const resourceData[resourceCount] = {\n${_data}};\n\n"
        "const int resourceSizes[resourceCount] = {\n${_sizes}};\n}\n")
else()
    message(FATAL_ERROR "EmbedImages.cmake: MODE must be header or data")
endif()

if(MODE STREQUAL "header")
    file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${_text}" @ONLY)
else()
    file(WRITE "${OUTPUT}" "${_text}")
endif()
