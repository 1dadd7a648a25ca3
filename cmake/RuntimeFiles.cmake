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

# Selector tab images: each device glyph (skin/icons/device_ico/<stem>.svg) drawn into the tab
# template in four states: secondary text colour or accent when selected (with the tab's underline),
# each with and without the badge of synchronised lighting. The tab button stretches its image
# over itself, so the image has the button's proportions; it is rendered at twice the button's
# 96-DPI size so that it stays sharp at 144 DPI too.
set(HALVEX_TAB_ICON_DIR ${PROJECT_SOURCE_DIR}/skin/icons/device_ico)
file(GLOB HALVEX_TAB_GLYPHS CONFIGURE_DEPENDS ${HALVEX_TAB_ICON_DIR}/*.svg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HALVEX_TAB_ICON_DIR}/tab.svg.in ${HALVEX_TAB_GLYPHS})
file(READ ${HALVEX_TAB_ICON_DIR}/tab.svg.in HALVEX_TAB_TEMPLATE)
set(HALVEX_TAB_SYNC_BADGE [[  <circle cx="30" cy="30" r="6" fill="#22C7E8" stroke="#1E2128" stroke-width="1.5"/>
  <path d="M27.4 29.6a2.8 2.8 0 0 1 5-1.6M32.6 26.4v1.8h-1.8M32.6 30.4a2.8 2.8 0 0 1-5 1.6M27.4 33.6v-1.8h1.8" fill="none" stroke="#15171C" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"/>]])
set(HALVEX_TAB_SELECTED_LINE [[  <rect x="6" y="38" width="112" height="2" rx="1" fill="#22C7E8"/>]])
foreach(glyph ${HALVEX_TAB_GLYPHS})
  get_filename_component(stem ${glyph} NAME_WE)
  file(READ ${glyph} TAB_GLYPH)
  string(REGEX REPLACE "^.*<svg[^>]*>\n?" "" TAB_GLYPH "${TAB_GLYPH}")
  string(REGEX REPLACE "</svg>.*$" "" TAB_GLYPH "${TAB_GLYPH}")
  foreach(state normal selected synchro_normal synchro_selected)
    set(TAB_COLOUR "#9AA0A6")
    set(TAB_UNDERLINE "")
    set(TAB_BADGE "")
    if(state MATCHES "selected")
      set(TAB_COLOUR "#22C7E8")
      set(TAB_UNDERLINE "${HALVEX_TAB_SELECTED_LINE}")
    endif()
    if(state MATCHES "synchro")
      set(TAB_BADGE "${HALVEX_TAB_SYNC_BADGE}")
    endif()
    set(svg ${CMAKE_BINARY_DIR}/device_ico/${stem}_device_${state}.svg)
    set(out ${HALVEX_RUNTIME_DIR}/skin/common/device_ico/${stem}_device_${state}.png)
    file(CONFIGURE OUTPUT ${svg} CONTENT "${HALVEX_TAB_TEMPLATE}" @ONLY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${HALVEX_RUNTIME_DIR}/skin/common/device_ico
      COMMAND ${RSVG_CONVERT} -w 248 -h 80 -o ${out} ${svg} DEPENDS ${svg})
    list(APPEND HALVEX_RUNTIME_OUTPUTS ${out})
  endforeach()
endforeach()

# Free fonts from Debian's packages under the names the program loads.
set(HALVEX_FONT_SOURCES
  "Simplified_Chinese.ttf=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
  "Display-Regular.otf=/usr/share/fonts/truetype/noto/NotoSansDisplay-Regular.ttf"
  "NotoSansThai-Regular.ttf=/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"
  "NotoSansCJKtc-Regular.otf=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
set(HALVEX_FONT_FILES)
set(font_sources_laid)
foreach(pair ${HALVEX_FONT_SOURCES})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 src)
  if(EXISTS ${src})
    # A name whose source is already laid out is a link to it: the program registers one file once.
    list(FIND font_sources_laid ${src} laid)
    if(laid GREATER -1)
      math(EXPR first "${laid} + 1")
      list(GET font_sources_laid ${first} target)
      add_custom_command(OUTPUT ${HALVEX_RUNTIME_DIR}/Font/${name}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${HALVEX_RUNTIME_DIR}/Font/${name}
        COMMAND ${CMAKE_COMMAND} -E create_symlink ${target} ${HALVEX_RUNTIME_DIR}/Font/${name}
        DEPENDS ${HALVEX_RUNTIME_DIR}/Font/${target})
    else()
      list(APPEND font_sources_laid ${src} ${name})
      add_custom_command(OUTPUT ${HALVEX_RUNTIME_DIR}/Font/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${HALVEX_RUNTIME_DIR}/Font/${name} DEPENDS ${src})
    endif()
    list(APPEND HALVEX_RUNTIME_OUTPUTS ${HALVEX_RUNTIME_DIR}/Font/${name})
    list(APPEND HALVEX_FONT_FILES ${src}=${name})
  else()
    message(WARNING "font ${src} not found: the program runs without ${name}")
  endif()
endforeach()

add_custom_target(halvex_runtime_files ALL DEPENDS ${HALVEX_RUNTIME_OUTPUTS})
