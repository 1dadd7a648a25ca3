# The udev rule that lets the user at the seat open the devices. udev reads rules from its own
# folder and from /etc/udev/rules.d only, not from under an arbitrary prefix, so the rule is placed
# by cmake/InstallUdevRule.cmake when installing: udev's own folder for the prefix /usr (packages),
# /etc/udev/rules.d for any other prefix. The prefix is the one given at install time.
pkg_get_variable(HALVEX_UDEV_DIR_FROM_PKGCONFIG udev udevdir)
if(HALVEX_UDEV_DIR_FROM_PKGCONFIG)
  set(HALVEX_UDEV_DIR_DEFAULT ${HALVEX_UDEV_DIR_FROM_PKGCONFIG})
else()
  set(HALVEX_UDEV_DIR_DEFAULT /usr/lib/udev)
endif()
set(HALVEX_UDEV_DIR ${HALVEX_UDEV_DIR_DEFAULT} CACHE PATH "udev's own folder (its rules.d takes the rule for the prefix /usr)")

install(CODE "
  set(HALVEX_UDEV_RULE \"${PROJECT_SOURCE_DIR}/udev/70-halvex.rules\")
  set(HALVEX_UDEV_DIR \"${HALVEX_UDEV_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallUdevRule.cmake\")
" COMPONENT udev)
