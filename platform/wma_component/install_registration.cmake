# Runs at install time: records the installed component library in the installation's component
# registry, Components.ini in the program folder, in the format the registry reads (as QSettings writes
# it). The path written is the one the library has once installed: DESTDIR and a package's staging folder
# are only where the files pass through.
#   SONAVERT_COMPONENT_LIBRARY  the library, relative to the prefix
#   SONAVERT_COMPONENT_CLASSES  the class ids it provides
#   SONAVERT_REGISTRY_FILE      the registry file, relative to the prefix
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
cmake_path(APPEND prefix "${SONAVERT_COMPONENT_LIBRARY}" OUTPUT_VARIABLE library)

# Quoted, a value keeps commas and semicolons (QSettings would read a list otherwise); inside the quotes
# only the backslash and the quote itself are escaped.
string(REPLACE "\\" "\\\\" value "${library}")
string(REPLACE "\"" "\\\"" value "${value}")
set(text "[Classes]\n")
foreach(class IN LISTS SONAVERT_COMPONENT_CLASSES)
    # The registry keeps class ids upper-case, their braces percent-encoded as QSettings stores them.
    string(TOUPPER "${class}" key)
    string(REPLACE "{" "%7B" key "${key}")
    string(REPLACE "}" "%7D" key "${key}")
    string(APPEND text "${key}=\"${value}\"\n")
endforeach()

set(file "$ENV{DESTDIR}${prefix}/${SONAVERT_REGISTRY_FILE}")
message(STATUS "Installing: ${file} (${library})")
file(WRITE "${file}" "${text}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
