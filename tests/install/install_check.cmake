# The install rule: `cmake --install` into an empty prefix gives the program
# as bin/cellan and the manual page as share/man/man1/cellan.1, the installed
# program runs a gallery deck to the stored report bytes, and the installed
# page names the version that the installed program prints.
#
#   cmake -DBUILD_DIR=... -DPREFIX=... -DEXAMPLES=... [-DEMULATOR="..."] -P install_check.cmake
foreach(variable BUILD_DIR PREFIX EXAMPLES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_check.cmake needs -D${variable}=...")
  endif()
endforeach()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

# Everything installed, and nothing else; the Python module, where it is
# built, goes to the interpreter's site directory under the prefix (its
# import after the install is a step of .ci/run).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(FILTER installed EXCLUDE REGEX "^lib/python3[.0-9]*/(site|dist)-packages/cellan([.]cpython-[^/]*[.]so|[.]pyi)$")
list(SORT installed)
set(expected bin/cellan share/man/man1/cellan.1)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}; expected: ${expected}")
endif()

# The installed program, from a directory of its own, on a gallery deck: the
# dialogue answered with blank lines, the names as arguments.
set(work ${PREFIX}/../install-check-run)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/answers "\n\n")
execute_process(COMMAND ${emulator} ${PREFIX}/bin/cellan ${EXAMPLES}/quartz.deck quartz.report
                WORKING_DIRECTORY ${work} INPUT_FILE ${work}/answers
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE diagnostic)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed cellan ended with status ${status}:\n${diagnostic}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${work}/quartz.report ${EXAMPLES}/quartz.report
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the installed cellan's report differs from examples/quartz.report")
endif()

# The page's title line carries the version that --version prints
# ("cellan 1.1.0").
execute_process(COMMAND ${emulator} ${PREFIX}/bin/cellan --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
file(STRINGS ${PREFIX}/share/man/man1/cellan.1 title REGEX "^\\.TH ")
if(NOT status EQUAL 0 OR NOT version MATCHES "^cellan [0-9]" OR NOT title MATCHES "\"${version}\"")
  message(FATAL_ERROR "--version prints \"${version}\" (status ${status}); the page's title line is: ${title}")
endif()
file(REMOVE_RECURSE ${PREFIX} ${work})
