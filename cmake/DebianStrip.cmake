# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack on the staged files before they are packed: strips the program
# and its engine as Debian's own package builds do, debugging symbols and the
# compiler's .comment and .note sections included.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    if(file MATCHES "\\.so$")
        set(mode --strip-unneeded)
    else()
        set(mode --strip-all)
    endif()
    execute_process(
        COMMAND strip ${mode} --remove-section=.comment --remove-section=.note "${file}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "strip failed on ${file}")
    endif()
endforeach()
