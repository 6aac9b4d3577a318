# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree before it becomes the
# Debian package: adds the copyright file and the changelog, and compresses the
# man pages, as Debian policy asks of a package but not of `cmake --install`.
# gzip -9n leaves out the name and time, so the same input packs the same bytes.

set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docDir "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
set(fileMode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(dirMode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(quovex_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed: ${result}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${docDir}")
file(CHMOD "${usr}/share/doc" "${docDir}" PERMISSIONS ${dirMode})
file(COPY "${CPACK_QUOVEX_DEBIAN_DIR}/copyright" DESTINATION "${docDir}" FILE_PERMISSIONS ${fileMode})
file(COPY "${CPACK_QUOVEX_DEBIAN_DIR}/changelog" DESTINATION "${docDir}" FILE_PERMISSIONS ${fileMode})
file(RENAME "${docDir}/changelog" "${docDir}/changelog.Debian")
quovex_gzip("${docDir}/changelog.Debian")

file(GLOB_RECURSE manPages "${usr}/share/man/*")
list(FILTER manPages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS manPages)
  quovex_gzip("${page}")
endforeach()
