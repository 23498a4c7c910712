# Where an installation puts things. The program folder, everything that ships beside the programs,
# stays one folder under lib/sonavert: the programs find their libraries, profiles, guide and the
# installation's component registry beside themselves. The commands people type are links to it in bin.
include(GNUInstallDirs)

set(SONAVERT_PROGRAM_INSTALL_DIR "lib/sonavert")

# Installs an executable into the program folder. With COMMAND it also gets a link in bin, relative so
# that the installation can be moved or staged (DESTDIR, packages) as a whole.
function(sonavert_install_program target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "COMMAND" "" "")
    install(TARGETS ${target} RUNTIME DESTINATION ${SONAVERT_PROGRAM_INSTALL_DIR})
    if(ARG_COMMAND)
        file(RELATIVE_PATH link_target "/${CMAKE_INSTALL_BINDIR}" "/${SONAVERT_PROGRAM_INSTALL_DIR}/${target}")
        install(CODE "
            set(SONAVERT_LINK_NAME [[${CMAKE_INSTALL_BINDIR}/${target}]])
            set(SONAVERT_LINK_TARGET [[${link_target}]])
            include([[${PROJECT_SOURCE_DIR}/cmake/install/create_link.cmake]])")
    endif()
endfunction()

# Installs a man page of section 1, compressed at build time as Debian ships them.
function(sonavert_install_man_page source)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    # -n leaves the name and time out, so that the same page always compresses to the same bytes.
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${compressed}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
        COMMENT "Compressing the man page ${name}")
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
