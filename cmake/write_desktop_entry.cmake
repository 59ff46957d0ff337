# Run by the install step: writes the desktop entry with the absolute path of the
# installed program, so that a desktop starts it also when that directory is not
# on PATH (~/.local/bin, /opt/...). Takes QUILLAN_DESKTOP_TEMPLATE,
# QUILLAN_DESKTOP_WORK (a directory of the build), QUILLAN_BINDIR and
# QUILLAN_DATADIR; the prefix is the one of the install, also when it is given
# to `cmake --install --prefix`.

function(_installed out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
_installed(_bindir "${QUILLAN_BINDIR}")
_installed(_datadir "${QUILLAN_DATADIR}")
set(_program "${_bindir}/quillan")
if(_program MATCHES "[\n\r]")
  message(FATAL_ERROR "The install path '${_program}' holds a line break, which no desktop entry can name.")
endif()

# A string value of a desktop entry: a backslash is written twice.
function(_desktop_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Exec: one quoted argument, in which ", `, $ and \ take a backslash and % is doubled
# (it would start a field code); then the escapes of a string value.
string(REPLACE "\\" "\\\\" _arg "${_program}")
string(REPLACE "\"" "\\\"" _arg "${_arg}")
string(REPLACE "`" "\\`" _arg "${_arg}")
string(REPLACE "$" "\\$" _arg "${_arg}")
string(REPLACE "%" "%%" _arg "${_arg}")
_desktop_string(QUILLAN_DESKTOP_EXEC "\"${_arg}\"")
_desktop_string(QUILLAN_DESKTOP_TRYEXEC "${_program}")

set(_entry "${QUILLAN_DESKTOP_WORK}/quillan.desktop")
configure_file("${QUILLAN_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)
file(INSTALL "${_entry}" DESTINATION "${_datadir}/applications")
