# The Debian package: `cpack -G DEB` (or the `package` presets) packs what the
# install rules install, under /usr. The summary, description and home page are
# read from the AppStream metainfo so that the package and the software centre
# say the same; the Debian revision comes from data/debian/changelog.

set(quovexMetainfoFile ${PROJECT_SOURCE_DIR}/data/${QUOVEX_APP_ID}.metainfo.xml)
set(quovexDebianDir ${PROJECT_SOURCE_DIR}/data/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${quovexMetainfoFile} ${quovexDebianDir}/changelog)

# Turns the text of one metainfo element into plain text on one line. Only
# <p> paragraphs are read from the description; markup inside them is dropped.
function(quovex_metainfo_text xml outVar)
  string(REGEX REPLACE "<[^>]*>" "" text "${xml}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${outVar} "${text}" PARENT_SCOPE)
endfunction()

# Breaks a paragraph into lines of at most 72 characters, as the extended
# description of a Debian package is shown unwrapped on 80 columns.
function(quovex_wrap_paragraph text outVar)
  string(REPLACE " " ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 72)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${outVar} "${lines}${line}" PARENT_SCOPE)
endfunction()

file(READ ${quovexMetainfoFile} metainfo)
# CMake lists are strings split at semicolons: the text keeps none until the end.
string(REPLACE ";" "@semicolon@" metainfo "${metainfo}")
string(REGEX MATCH "<summary>[^<]*</summary>" summaryXml "${metainfo}")
quovex_metainfo_text("${summaryXml}" summary)
string(REGEX MATCH "<description>.*</description>" descriptionXml "${metainfo}")
string(REPLACE "</p>" "</p>;" descriptionParts "${descriptionXml}")
set(description "")
foreach(part IN LISTS descriptionParts)
  string(REGEX MATCH "<p>.*</p>" paragraphXml "${part}")
  quovex_metainfo_text("${paragraphXml}" paragraph)
  if(NOT paragraph STREQUAL "")
    quovex_wrap_paragraph("${paragraph}" paragraph)
    if(NOT description STREQUAL "")
      string(APPEND description "\n\n")
    endif()
    string(APPEND description "${paragraph}")
  endif()
endforeach()
string(REPLACE "@semicolon@" ";" summary "${summary}")
string(REPLACE "@semicolon@" ";" description "${description}")
if(summary STREQUAL "" OR description STREQUAL "")
  message(FATAL_ERROR "${quovexMetainfoFile} has no <summary> or no <p> in its <description>")
endif()
string(REGEX MATCH "<url type=\"homepage\">([^<]*)</url>" _ "${metainfo}")
set(homepage "${CMAKE_MATCH_1}")

file(STRINGS ${quovexDebianDir}/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^quovex \\(([^ )]+)-([^- )]+)\\) ")
  message(FATAL_ERROR "${quovexDebianDir}/changelog does not start with a \"quovex (VERSION-REVISION)\" entry")
endif()
set(debianUpstreamVersion ${CMAKE_MATCH_1})
set(debianRevision ${CMAKE_MATCH_2})
if(NOT debianUpstreamVersion STREQUAL PROJECT_VERSION)
  message(WARNING "data/debian/changelog's newest entry is for ${debianUpstreamVersion}, the project "
                  "is ${PROJECT_VERSION}: add an entry before making a package")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quovex)
set(CPACK_PACKAGE_VENDOR Brightfold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quovex developers <quovex@brightfold.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The staging install makes its directories 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debianRevision})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT homepage STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${homepage}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The journal is kept through Qt SQL's SQLite driver, a plugin that the
# program does not link and dpkg-shlibdeps therefore cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The copyright file, the compressed changelog and man pages are added to the
# staged tree only, so that `cmake --install` puts the same files as before.
set(CPACK_QUOVEX_DEBIAN_DIR ${quovexDebianDir})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_stage.cmake)

include(CPack)
