# The pictures of the window for a Qt without SVG support: at configure time, tools/render_pictures
# is built for the build machine (with its own Qt SVG) and renders every SVG that
# resources/resources.qrc names into a PNG, the icons at twice their size for high-DPI screens,
# the about window's picture at its own. A generated resource file then names each PNG as its
# SVG (":/pictures/add.svg" is the PNG), so the code that opens the pictures is the same.
#
#   rezerv_rendered_pictures(<variable>)  sets <variable> to the generated resource file.
function(rezerv_rendered_pictures out_variable)
  set(resources ${PROJECT_SOURCE_DIR}/resources)
  set(tool_source ${PROJECT_SOURCE_DIR}/tools/render_pictures)
  set(tool_build ${CMAKE_BINARY_DIR}/render_pictures)
  set(output ${CMAKE_BINARY_DIR}/pictures)
  file(READ ${resources}/resources.qrc qrc)
  string(REGEX MATCHALL "<file>[^<]+\\.svg</file>" entries "${qrc}")
  set(icons)
  set(pictures)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "</?file>" "" name "${entry}")
    if(name STREQUAL "about_picture.svg")
      list(APPEND pictures ${resources}/${name})
    else()
      list(APPEND icons ${resources}/${name})
    endif()
  endforeach()

  # The cross toolchain's pkg-config settings are in this process's environment; the tool is
  # built for the build machine, without them.
  set(host_cmake ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_SYSROOT_DIR
                 ${CMAKE_COMMAND})
  execute_process(
    COMMAND ${host_cmake} -S ${tool_source} -B ${tool_build} -G Ninja -DCMAKE_BUILD_TYPE=Release
    OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE result)
  if(result EQUAL 0)
    execute_process(COMMAND ${host_cmake} --build ${tool_build}
                    OUTPUT_VARIABLE error ERROR_VARIABLE error RESULT_VARIABLE result)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The picture renderer of the build machine did not build "
                        "(qt6-svg-dev installed?):\n${error}")
  endif()
  file(MAKE_DIRECTORY ${output})
  foreach(scale_and_files IN ITEMS "2;${icons}" "1;${pictures}")
    list(POP_FRONT scale_and_files scale)
    execute_process(COMMAND ${tool_build}/render_pictures ${scale} ${output} ${scale_and_files}
                    ERROR_VARIABLE error RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "Rendering the pictures failed: ${error}")
    endif()
  endforeach()

  set(generated "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/pictures\">\n")
  foreach(svg IN LISTS icons pictures)
    get_filename_component(name ${svg} NAME)
    get_filename_component(base ${svg} NAME_WE)
    string(APPEND generated "    <file alias=\"${name}\">${output}/${base}.png</file>\n")
  endforeach()
  string(APPEND generated "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${output}/resources.qrc CONTENT "${generated}" @ONLY)
  # Configured again when a picture, the resource list or the tool changes.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${resources}/resources.qrc ${icons} ${pictures} ${tool_source}/render_pictures.cpp
               ${tool_source}/CMakeLists.txt)
  set(${out_variable} ${output}/resources.qrc PARENT_SCOPE)
endfunction()
