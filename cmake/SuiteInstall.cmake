# Install rules of the programs: everything under GNUInstallDirs, relative to the prefix, so an
# installed tree can move.

# suite_install_program(<target> ID <id> DESKTOP <file> METAINFO <file>)
# The executable to bin/, what the program reads from its working folder (its stage folder) to
# share/vandrel/<target>/ for the launcher to refresh from, the desktop entry and metainfo under
# their ids, and the icons its artwork drew (suite_artwork ICONS <id>) into the hicolor theme,
# all in the component <target>, which the run command installs alone.
function(suite_install_program target)
  cmake_parse_arguments(ARG "" "ID;DESKTOP;METAINFO" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${target})
  suite_stage_dir(${target} stage)
  install(DIRECTORY ${stage}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vandrel/${target}
          COMPONENT ${target} OPTIONAL)
  install(FILES ${ARG_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME ${ARG_ID}.desktop COMPONENT ${target})
  install(FILES ${ARG_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME ${ARG_ID}.metainfo.xml COMPONENT ${target})
  get_property(icons GLOBAL PROPERTY suite_icons_${ARG_ID})
  if(NOT icons)
    message(FATAL_ERROR "${target}: its artwork draws no icons for ${ARG_ID} (suite_artwork ICONS)")
  endif()
  foreach(size IN LISTS SUITE_ICON_SIZES)
    install(FILES ${icons}/${size}x${size}/apps/${ARG_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT ${target})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY suite_installed_programs ${target})
  set_property(GLOBAL PROPERTY suite_program_id_${target} ${ARG_ID})
endfunction()
