# Install-time part of cmake/UdevRule.cmake; also runs alone with `cmake -P`.
# In: HALVEX_UDEV_RULE (the rule file), HALVEX_UDEV_DIR (udev's own folder), CMAKE_INSTALL_PREFIX,
# and DESTDIR from the environment (a staged install: nothing is reloaded then).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(halvex_rules_dir "${HALVEX_UDEV_DIR}/rules.d")
else()
  set(halvex_rules_dir "/etc/udev/rules.d")
endif()
get_filename_component(halvex_rule_name "${HALVEX_UDEV_RULE}" NAME)

execute_process(COMMAND id -u OUTPUT_VARIABLE halvex_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  file(INSTALL DESTINATION "${halvex_rules_dir}" TYPE FILE FILES "${HALVEX_UDEV_RULE}")
elseif(halvex_uid STREQUAL "0")
  file(INSTALL DESTINATION "${halvex_rules_dir}" TYPE FILE FILES "${HALVEX_UDEV_RULE}")
  # Devices already plugged in get the rule now; without udevadm (a container, say) they get it
  # when plugged in again.
  find_program(HALVEX_UDEVADM udevadm PATHS /usr/bin /bin /usr/sbin /sbin NO_CACHE)
  if(HALVEX_UDEVADM)
    execute_process(COMMAND "${HALVEX_UDEVADM}" control --reload-rules RESULT_VARIABLE halvex_reload ERROR_QUIET)
    execute_process(COMMAND "${HALVEX_UDEVADM}" trigger --action=change --subsystem-match=hidraw
                    RESULT_VARIABLE halvex_trigger ERROR_QUIET)
    execute_process(COMMAND "${HALVEX_UDEVADM}" trigger --action=change --subsystem-match=usb --attr-match=idVendor=320f
                    ERROR_QUIET)
    if(halvex_reload EQUAL 0 AND halvex_trigger EQUAL 0)
      message(STATUS "udev rules reloaded: the devices can be opened without root")
    else()
      message(STATUS "udev did not reload its rules; plug the devices in again to apply ${halvex_rule_name}")
    endif()
  else()
    message(STATUS "udevadm not found; plug the devices in again to apply ${halvex_rule_name}")
  endif()
else()
  # Installing as a user: the rule needs root, once.
  message(WARNING "The udev rule was not installed (that needs root). To open the devices without root, run once:\n"
                  "  sudo install -m 644 \"${HALVEX_UDEV_RULE}\" ${halvex_rules_dir}/${halvex_rule_name}\n"
                  "  sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw")
endif()
