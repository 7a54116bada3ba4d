# Copies the licences of the libraries and fonts the editor links and shows into its licence
# folder (LICENSE_DIR, beside the executable), where the About dialog's links open them: the
# Debian packages' copyright files, and the icon subset's licence from the source tree
# (SOURCE_DIR). Run with cmake -P; a licence that is not installed is reported and skipped.
set(doc /usr/share/doc)
# The x264 and compiler runtime packages carry their version in their names: the newest wins.
function(newest_copyright pattern out)
    file(GLOB found ${doc}/${pattern}/copyright)
    set(newest "none")
    if(found)
        list(SORT found COMPARE NATURAL)
        list(GET found -1 newest)
    endif()
    set(${out} ${newest} PARENT_SCOPE)
endfunction()
newest_copyright("libx264-*" x264_copyright)
newest_copyright("gcc-*-base" gcc_copyright)

set(licenses
    LICENSE-zlib.txt ${doc}/zlib1g-dev/copyright
    LICENSE-spdlog.txt ${doc}/libspdlog-dev/copyright
    LICENSE-fmt.txt ${doc}/libfmt-dev/copyright
    LICENSE-glm.txt ${doc}/libglm-dev/copyright
    LICENSE-json.txt ${doc}/nlohmann-json3-dev/copyright
    LICENSE-glew.txt ${doc}/libglew-dev/copyright
    LICENSE-glfw.txt ${doc}/libglfw3-dev/copyright
    LICENSE-imgui.txt ${doc}/libimgui-dev/copyright
    LICENSE-tinyobjloader.txt ${doc}/libtinyobjloader-dev/copyright
    LICENSE-stb.txt ${doc}/libstb-dev/copyright
    LICENSE-libogg.txt ${doc}/libogg-dev/copyright
    LICENSE-libtheora.txt ${doc}/libtheora-dev/copyright
    LICENSE-libvpx.txt ${doc}/libvpx-dev/copyright
    LICENSE-ffmpeg.txt ${doc}/libavcodec-dev/copyright
    LICENSE-x264.txt ${x264_copyright}
    LICENSE-lua.txt ${doc}/liblua5.4-dev/copyright
    LICENSE-gcc.txt ${gcc_copyright}
    LICENSE-opensans.txt ${doc}/fonts-open-sans/copyright
    LICENSE-notocjk.txt ${doc}/fonts-noto-cjk/copyright
    LICENSE-inconsolata.txt ${doc}/fonts-inconsolata/copyright
    LICENSE-materialdesignicons.txt ${SOURCE_DIR}/resources/fonts/LICENSE-materialdesignicons.txt)

file(MAKE_DIRECTORY ${LICENSE_DIR})
list(LENGTH licenses count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
    math(EXPR source_index "${index} + 1")
    list(GET licenses ${index} name)
    list(GET licenses ${source_index} source)
    if(source AND EXISTS ${source})
        file(COPY_FILE ${source} ${LICENSE_DIR}/${name} ONLY_IF_DIFFERENT)
    else()
        message(WARNING "Licence ${name} not copied: \"${source}\" is not installed")
    endif()
endforeach()
