# The parts of the HID layer that need nothing beyond the C++ library: the report-descriptor
# parser, the HidP_ functions, interface paths and hex text. The fuzzer (tests/fuzz, built on its
# own with clang and libFuzzer) compiles exactly these files.
set(HALVEX_HID_PARSER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreparsedData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HexText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterfacePath.cpp
)
