# Writes the AppStream metainfo from pelmar.metainfo.xml.in. Included by the build, and run as
# a script (cmake -DOUT=... -DWEB=... -DVERSION=... -DDATE=... -DID=... -P metainfo.cmake) by
# the tests that check the screenshots a web address adds.
function(pelmar_write_metainfo out web id version date)
  set(PELMAR_APPSTREAM_ID ${id})
  set(PROJECT_VERSION ${version})
  set(PELMAR_RELEASE_DATE ${date})
  set(PELMAR_METAINFO_WEB "")
  if(web)
    string(REGEX REPLACE "/+$" "" web "${web}")
    string(APPEND PELMAR_METAINFO_WEB "  <url type=\"homepage\">${web}</url>\n  <screenshots>\n")
    foreach(shot "pelmar|default|The log with the command station's answers"
        "settings|-|The settings dialog" "contextmenu|-|The context menu")
      string(REPLACE "|" ";" shot "${shot}")
      list(GET shot 0 picture)
      list(GET shot 1 kind)
      list(GET shot 2 caption)
      if(kind STREQUAL "-")
        set(kind "")
      else()
        set(kind " type=\"${kind}\"")
      endif()
      string(APPEND PELMAR_METAINFO_WEB "    <screenshot${kind}>\n"
        "      <image>${web}/doc/${picture}.png</image>\n"
        "      <caption>${caption}</caption>\n    </screenshot>\n")
    endforeach()
    string(APPEND PELMAR_METAINFO_WEB "  </screenshots>\n")
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pelmar.metainfo.xml.in ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  pelmar_write_metainfo("${OUT}" "${WEB}" "${ID}" "${VERSION}" "${DATE}")
endif()
