# Compares the names ui-shots registers (ui-shots --list) with the names of the table in
# README.md: ctest ui_shots_listed. Run as cmake -DUI_SHOTS=... -DREADME=... -P this file.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${UI_SHOTS} --list OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ui-shots --list failed (${rc})")
endif()
string(REPLACE "\n" ";" listed "${listed}")
list(FILTER listed EXCLUDE REGEX "^$")

# A row names one window or several, separated by ", ".
file(STRINGS ${README} lines REGEX "^\\| [a-z0-9, -]+ \\|")
set(documented "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\| ([a-z0-9, -]+) \\|.*" "\\1" names "${line}")
  string(REPLACE ", " ";" names "${names}")
  foreach(name IN LISTS names)
    # The table's header and rule are no names.
    if(NOT name STREQUAL "name" AND NOT name MATCHES "^-+$")
      list(APPEND documented ${name})
    endif()
  endforeach()
endforeach()

set(missing ${listed})
list(REMOVE_ITEM missing ${documented})
set(unknown ${documented})
list(REMOVE_ITEM unknown ${listed})
if(missing OR unknown)
  message(FATAL_ERROR "ui-shots and its README differ: registered but not in the table: "
                      "${missing}; in the table but not registered: ${unknown}")
endif()
