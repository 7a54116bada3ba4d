# Turns a resource file into a C++ source that defines its bytes as a null-terminated array
# `emberlume::resources::<SYMBOL>` and its length `<SYMBOL>Size`.
# Script mode: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P EmbedResource.cmake
if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${INPUT}" content HEX)
    string(LENGTH "${content}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
    file(WRITE "${OUTPUT}.tmp"
        "#include <cstddef>\n\n"
        "namespace emberlume::resources {\n\n"
        "extern const char ${SYMBOL}[] = {${bytes}'\\0'};\n"
        "extern const std::size_t ${SYMBOL}Size = ${size};\n\n"
        "}\n")
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
    return()
endif()

set(EMBERLUME_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
# Beside this file rather than under the including project, so that the fuzz targets' own
# project (fuzz/) embeds the same files.
get_filename_component(EMBERLUME_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources ABSOLUTE)

# Compiles `resource` (a path relative to resources/) into `target` under `symbol`. Users
# declare it themselves:
#   namespace emberlume::resources { extern const char symbol[]; extern const std::size_t symbolSize; }
function(emberlume_embed_resource target resource symbol)
    set(input ${EMBERLUME_RESOURCE_DIR}/${resource})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol} -P ${EMBERLUME_EMBED_SCRIPT}
        DEPENDS ${input} ${EMBERLUME_EMBED_SCRIPT}
        COMMENT "Embedding resources/${resource}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
