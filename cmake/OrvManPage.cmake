# cmake -DHELP2MAN=... -DPROGRAM=... -DVERSION=... -DPAGE=... -P OrvManPage.cmake
# Writes PROGRAM's man page from its --help: the line under the usage line names it, the rest
# is help2man's reading of the same text. A program that refuses --help (one not yet on the
# shared command-line reader) gives the usage it prints instead. Programs with windows answer
# without a display.
cmake_policy(VERSION 3.25)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE _help ERROR_VARIABLE _usage RESULT_VARIABLE _status)
get_filename_component(_name ${PROGRAM} NAME)
set(_options --no-info --version-string=${VERSION})
if(_status EQUAL 0 AND _help MATCHES "^[^\n]*\n([^\n]+)")
  # help2man's name line is one short phrase: the first sentence, without its full stop.
  string(REGEX REPLACE "[.:] .*$" "" _about "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[.:]$" "" _about "${_about}")
  list(APPEND _options --name=${_about})
elseif(_usage MATCHES "usage:")
  message(STATUS "${_name} answers --help with its usage only (status ${_status})")
  set(_help "${_usage}")
else()
  message(FATAL_ERROR "${PROGRAM} --help ended with ${_status} and printed no usage")
endif()
# help2man knows the usage line and the options by their capitals.
string(REGEX REPLACE "^usage:" "Usage:" _help "${_help}")
string(REGEX REPLACE "\noptions:\n" "\nOptions:\n" _help "${_help}")
# help2man runs a program for its text: one that prints what was read here.
get_filename_component(_folder ${PAGE} DIRECTORY)
set(_text ${_folder}/help/${_name}.txt)
set(_printer ${_folder}/help/${_name})
file(WRITE ${_text} "${_help}")
file(WRITE ${_printer} "#!/bin/sh\nexec cat '${_text}'\n")
file(CHMOD ${_printer} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${HELP2MAN} ${_options} --output=${PAGE}.part ${_printer} RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
file(RENAME ${PAGE}.part ${PAGE})
