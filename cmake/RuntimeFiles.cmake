# The files the program reads from its own folder: skin/, DefaultData/ and Font/, laid out beside the
# executable in the build tree (and by the install rules in src/app).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE HALVEX_SKIN_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/skin/*)
list(FILTER HALVEX_SKIN_FILES EXCLUDE REGEX "/icons/")
file(GLOB HALVEX_DEFAULT_DATA CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/DefaultData/*)
file(GLOB HALVEX_ICON_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/skin/icons/*.svg)

set(HALVEX_RUNTIME_OUTPUTS)
foreach(src ${HALVEX_SKIN_FILES})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
  add_custom_command(OUTPUT ${HALVEX_RUNTIME_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${HALVEX_RUNTIME_DIR}/${rel} DEPENDS ${src})
  list(APPEND HALVEX_RUNTIME_OUTPUTS ${HALVEX_RUNTIME_DIR}/${rel})
endforeach()
foreach(src ${HALVEX_DEFAULT_DATA})
  get_filename_component(name ${src} NAME)
  add_custom_command(OUTPUT ${HALVEX_RUNTIME_DIR}/DefaultData/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${HALVEX_RUNTIME_DIR}/DefaultData/${name} DEPENDS ${src})
  list(APPEND HALVEX_RUNTIME_OUTPUTS ${HALVEX_RUNTIME_DIR}/DefaultData/${name})
endforeach()
# Icons are drawn as SVG and turned into the PNG files the layouts name.
foreach(src ${HALVEX_ICON_SOURCES})
  get_filename_component(stem ${src} NAME_WE)
  set(out ${HALVEX_RUNTIME_DIR}/skin/${stem}.png)
  if(stem STREQUAL "app")
    set(out ${HALVEX_RUNTIME_DIR}/skin/icon.png)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HALVEX_RUNTIME_DIR}/skin
    COMMAND ${RSVG_CONVERT} -w 64 -h 64 -o ${out} ${src} DEPENDS ${src})
  list(APPEND HALVEX_RUNTIME_OUTPUTS ${out})
endforeach()

# Free fonts from Debian's packages under the names the program loads.
set(HALVEX_FONT_SOURCES
  "Simplified_Chinese.ttf=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
  "Display-Regular.otf=/usr/share/fonts/truetype/noto/NotoSansDisplay-Regular.ttf"
  "NotoSansThai-Regular.ttf=/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"
  "NotoSansCJKtc-Regular.otf=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
set(HALVEX_FONT_FILES)
foreach(pair ${HALVEX_FONT_SOURCES})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 src)
  if(EXISTS ${src})
    add_custom_command(OUTPUT ${HALVEX_RUNTIME_DIR}/Font/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${HALVEX_RUNTIME_DIR}/Font/${name} DEPENDS ${src})
    list(APPEND HALVEX_RUNTIME_OUTPUTS ${HALVEX_RUNTIME_DIR}/Font/${name})
    list(APPEND HALVEX_FONT_FILES ${src}=${name})
  else()
    message(WARNING "font ${src} not found: the program runs without ${name}")
  endif()
endforeach()

add_custom_target(halvex_runtime_files ALL DEPENDS ${HALVEX_RUNTIME_OUTPUTS})
