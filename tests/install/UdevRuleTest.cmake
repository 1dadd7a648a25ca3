# Runs the install of the udev rule into staging folders and checks where the rule lands; then the
# install-time script as an ordinary user, which cannot install it and must say what to do instead.
set(rule_name 70-halvex.rules)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(install_component prefix stage)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage}
                          ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component udev --prefix "${prefix}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install with the prefix ${prefix} failed:\n${output}")
  endif()
endfunction()

function(expect_only stage expected)
  file(GLOB_RECURSE found RELATIVE "${stage}" "${stage}/*")
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "expected only ${expected} under ${stage}, found: ${found}")
  endif()
endfunction()

# A local prefix: udev does not look under it, so the rule goes to /etc.
install_component(/usr/local "${WORK_DIR}/local")
expect_only("${WORK_DIR}/local" "etc/udev/rules.d/${rule_name}")
# Another prefix, as a packager of a user's own prefix would stage it: the same.
install_component(/opt/halvex "${WORK_DIR}/opt")
expect_only("${WORK_DIR}/opt" "etc/udev/rules.d/${rule_name}")
# The prefix /usr (a package): udev's own folder.
install_component(/usr "${WORK_DIR}/usr")
string(REGEX REPLACE "^/" "" udev_rules "${UDEV_DIR}/rules.d/${rule_name}")
expect_only("${WORK_DIR}/usr" "${udev_rules}")
file(READ "${SOURCE_DIR}/udev/${rule_name}" shipped)
file(READ "${WORK_DIR}/usr/${udev_rules}" installed)
if(NOT shipped STREQUAL installed)
  message(FATAL_ERROR "the installed rule differs from the shipped one")
endif()

# An ordinary user installing into a prefix of their own: nothing is written, the install goes on,
# and the message names the commands to run as root.
set(script_args -DHALVEX_UDEV_RULE=${SOURCE_DIR}/udev/${rule_name} -DHALVEX_UDEV_DIR=${UDEV_DIR}
                -DCMAKE_INSTALL_PREFIX=${WORK_DIR}/home/.local -P ${SOURCE_DIR}/cmake/InstallUdevRule.cmake)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  find_program(setpriv setpriv REQUIRED)
  set(as_user ${setpriv} --reuid=65534 --regid=65534 --clear-groups)
endif()
execute_process(COMMAND ${as_user} ${CMAKE_COMMAND} ${script_args}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the install as a user failed:\n${output}")
endif()
foreach(expected "was not installed" "sudo install -m 644" "/etc/udev/rules.d/${rule_name}" "udevadm control --reload-rules")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the message as a user does not say \"${expected}\":\n${output}")
  endif()
endforeach()
if(EXISTS "${WORK_DIR}/home")
  message(FATAL_ERROR "the install as a user wrote under its prefix")
endif()
