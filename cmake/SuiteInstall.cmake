# Install rules of the programs: everything under GNUInstallDirs, relative to the prefix, so an
# installed tree can move.

# Games go to games/ beside bin/, as Debian keeps them (/usr/games); the launcher finds them.
set(SUITE_INSTALL_GAMESDIR games CACHE STRING "Games' executables, relative to the prefix")

# suite_install_program(<target> [GAME] ID <id> DESKTOP <file> METAINFO <file>)
# The executable to bin/ (a GAME to games/), what the program reads from its working folder (its stage folder) to
# share/vandrel/<target>/ for the launcher to refresh from, the desktop entry and metainfo under
# their ids, and the icons its artwork drew (suite_artwork ICONS <id>) into the hicolor theme,
# all in the component <target>, which the run command installs alone.
function(suite_install_program target)
  cmake_parse_arguments(ARG "GAME" "ID;DESKTOP;METAINFO" "" ${ARGN})
  set(bindir ${CMAKE_INSTALL_BINDIR})
  if(ARG_GAME)
    set(bindir ${SUITE_INSTALL_GAMESDIR})
    set_property(GLOBAL APPEND PROPERTY suite_installed_games ${target})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${bindir} COMPONENT ${target})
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
