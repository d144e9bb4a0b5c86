# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the bank this build makes is not on the committed list of shipped banks, so that
# nobody changes the bank without recording it: an upgrade replaces only banks on that list.
#   cmake -DLIST=dist/shipped-banks.sha256 -DBANK=KORVALEN.ANS -P shipped_bank_is_listed.cmake
file(SHA256 "${BANK}" hash)
file(STRINGS "${LIST}" lines REGEX "^[0-9a-f]+  ")
foreach(line IN LISTS lines)
  if(line MATCHES "^${hash}  ")
    message(STATUS "${BANK} is on the list: ${line}")
    return()
  endif()
endforeach()
message(FATAL_ERROR "The built question bank is on no line of ${LIST}. Every bank a release "
  "ships must be there, so add its line beside the others (keep every old line):\n"
  "${hash}  KORVALEN.ANS <version>")
