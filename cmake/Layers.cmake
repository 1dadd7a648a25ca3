# halvex_layer(<target> <dir> [SOURCE_DIR <folder>] [FILES <header>...])
#
# Gives <target> an include root of its own that holds only its layer: a partial copy of src/
# in the build tree, made of one link `<root>/<dir> -> src/<dir>` (or to SOURCE_DIR), exported
# PUBLIC. A target then sees its own headers and those of the targets it links, and nothing
# else, so a lower layer that includes a higher one fails to compile. Includes keep their layer
# prefix ("platform/os/Trace.h"). The link is to the whole folder, so subfolders come along.
#
# FILES narrows the layer to the named headers of <dir> (each linked alone), for a target that
# shares its folder with another one.
#
# The root ends in "src" so header paths still read ".../src/<dir>/..." (clang-tidy's header
# filter matches on that).
function(halvex_layer target dir)
  cmake_parse_arguments(L "" "SOURCE_DIR" "FILES" ${ARGN})
  if(NOT L_SOURCE_DIR)
    set(L_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/${dir})
  endif()
  if(NOT IS_DIRECTORY ${L_SOURCE_DIR})
    message(FATAL_ERROR "halvex_layer(${target}): no folder ${L_SOURCE_DIR}")
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${target}/src)

  if(L_FILES)
    set(links)
    foreach(header IN LISTS L_FILES)
      list(APPEND links "${L_SOURCE_DIR}/${header}|${root}/${dir}/${header}")
    endforeach()
  else()
    set(links "${L_SOURCE_DIR}|${root}/${dir}")
  endif()

  foreach(link IN LISTS links)
    string(REPLACE "|" ";" ends "${link}")
    list(GET ends 0 original)
    list(GET ends 1 name)
    if(NOT EXISTS ${original})
      message(FATAL_ERROR "halvex_layer(${target}): no ${original}")
    endif()
    if(IS_SYMLINK ${name})
      file(READ_SYMLINK ${name} current)
      if(current STREQUAL original)
        continue()
      endif()
      file(REMOVE ${name})
    elseif(EXISTS ${name})
      message(FATAL_ERROR "halvex_layer(${target}): ${name} is in the way (not a link)")
    endif()
    get_filename_component(parent ${name} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${original} ${name} SYMBOLIC)
  endforeach()

  target_include_directories(${target} PUBLIC ${root})
endfunction()
