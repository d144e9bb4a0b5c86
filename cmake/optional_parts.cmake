# SPDX-License-Identifier: GPL-3.0-or-later
# The parts of the project beyond the game itself (tests, benchmarks) are ON, OFF or left unset.
# Unset, a part is built when what it needs is at hand, and otherwise switched off with one line
# that says why; set ON, anything missing is an error. What was found is looked for again at every
# configure, so a library installed later is picked up.

# korvalen_optional_part(VAR DOC): declares the part; its cache entry is empty unless set.
function(korvalen_optional_part var doc)
  set(${var} "" CACHE STRING "${doc}: ON, OFF, or empty to build it when its libraries are found")
  set_property(CACHE ${var} PROPERTY STRINGS "" ON OFF)
endfunction()

# korvalen_part_wanted(VAR OUT): OUT is true unless the part is set OFF.
function(korvalen_part_wanted var out)
  if("${${var}}" STREQUAL "" OR ${var})
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# korvalen_part_missing(VAR WHAT): WHAT, which the part needs, is not at hand. An error when the part
# is set ON; otherwise the part is off from here on, and one line says so.
macro(korvalen_part_missing var what)
  if("$CACHE{${var}}")
    message(FATAL_ERROR "${var} is ON, but ${what} is missing (scripts/test installs it)")
  endif()
  message(STATUS "${var}: off, ${what} is missing")
  set(${var} OFF)
endmacro()
