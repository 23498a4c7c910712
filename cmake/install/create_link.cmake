# Runs at install time: makes SONAVERT_LINK_NAME (relative to the prefix) a symbolic link to
# SONAVERT_LINK_TARGET (relative to the link's folder).
set(link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SONAVERT_LINK_NAME}")
get_filename_component(folder "${link}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
message(STATUS "Installing: ${link} -> ${SONAVERT_LINK_TARGET}")
file(CREATE_LINK "${SONAVERT_LINK_TARGET}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
