# The report-descriptor parser and the HidP_ functions: no dependencies beyond the C++ library, so
# that the fuzzer (tests/fuzz, built with clang on its own) compiles exactly these files.
set(HALVEX_HID_PARSER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreparsedData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidP.cpp
)
