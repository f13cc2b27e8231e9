# Run by CPack on the tree staged for the Debian package, before the package is made: the
# manual pages go in compressed, and the copyright file and the changelog join the README.
# CPack runs it for every generator, the source archive's included.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# The generator installs below /usr unless told otherwise.
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(page ${CPACK_PELMAR_MAN_GZ_FILES})
  get_filename_component(name "${page}" NAME_WLE)
  file(REMOVE "${stage}/${CPACK_PELMAR_MAN_DIR}/${name}")
  file(COPY "${page}" DESTINATION "${stage}/${CPACK_PELMAR_MAN_DIR}" FILE_PERMISSIONS ${readable})
endforeach()
file(COPY ${CPACK_PELMAR_DEBIAN_DOCS} DESTINATION "${stage}/${CPACK_PELMAR_DOC_DIR}"
  FILE_PERMISSIONS ${readable})
