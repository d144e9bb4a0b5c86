# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the list of every question bank ever shipped: the committed list of earlier releases, and
# the bank this build makes when it is not on it yet. Run as a script:
#   cmake -DLIST=committed -DBANK=KORVALEN.ANS -DOUTPUT=list -DVERSION=1.0.0 -P shipped_banks.cmake
file(READ "${LIST}" committed)
file(SHA256 "${BANK}" hash)
string(REGEX MATCH "(^|\n)${hash}( |\n|$)" known "${committed}")
if(NOT committed STREQUAL "" AND NOT committed MATCHES "\n$")
  string(APPEND committed "\n")
endif()
if(NOT known)
  string(APPEND committed "${hash}  KORVALEN.ANS ${VERSION} (this build)\n")
endif()
file(WRITE "${OUTPUT}.new" "${committed}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
