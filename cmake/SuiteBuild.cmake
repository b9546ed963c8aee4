# Compiler settings shared by every target of the suite.

add_compile_options(-Wall -Wextra -Wpedantic)
if(SUITE_WERROR)
  add_compile_options(-Werror)
endif()

if(SUITE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SUITE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SUITE_FUZZ needs clang (configure with CXX=clang++-14)")
endif()

# A program's model: plain C++ that must build without the window toolkit.
# It gets no Qt include path, so a stray Qt header fails to compile. With HEADERS <folder>
# its users see only that folder of this one, spelt "<folder>/..."; without, this folder.
function(suite_model_library target)
  cmake_parse_arguments(ARG "" "HEADERS" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  if(ARG_HEADERS)
    suite_export_headers(${target} ${ARG_HEADERS} ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_HEADERS})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# Where a program's run-time files are gathered (Data/, img/ ...); the run command and the
# end-to-end tests copy this folder into the program's working folder.
function(suite_stage_dir program out_var)
  set(${out_var} ${CMAKE_BINARY_DIR}/stage/${program} PARENT_SCOPE)
endfunction()

# suite_export_headers(<target> <name> [<folder>]): the target's users spell its headers
# "<name>/...". They get a folder holding only a link of that name to <folder> (this source
# folder by default), not the project's root or a program's whole folder, so that nothing
# can include another program's or another layer's files.
function(suite_export_headers target name)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(folder ${ARGV2})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
