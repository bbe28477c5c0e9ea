# cmake -DHELP2MAN=... -DPROGRAM=... -DVERSION=... -DPAGE=... -P OrvManPage.cmake
# Writes PROGRAM's man page from its --help: the first sentence under the usage line names it,
# the rest is help2man's reading of the same text. Programs with windows answer without a display.
cmake_policy(VERSION 3.25)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE _help ERROR_VARIABLE _errors RESULT_VARIABLE _status)
get_filename_component(_name ${PROGRAM} NAME)
set(_about "")
if(_status EQUAL 0 AND _help MATCHES "^[^\n]*\n[^\n]")
  # help2man's name line is one phrase: the first sentence (or clause) of the paragraph under
  # the usage line, without its stop.
  string(FIND "${_help}" "\n" _start)
  string(FIND "${_help}" "\n\n" _end)
  if(_end LESS 0)
    # No blank line below the paragraph: it ends with the text.
    string(LENGTH "${_help}" _end)
  endif()
  math(EXPR _length "${_end} - ${_start} - 1")
  math(EXPR _start "${_start} + 1")
  string(SUBSTRING "${_help}" ${_start} ${_length} _about)
  string(REPLACE "\n" " " _about "${_about}")
  string(REGEX REPLACE "[.:;] .*$" "" _about "${_about}")
  string(REGEX REPLACE "[.:;]$" "" _about "${_about}")
else()
  message(FATAL_ERROR "${PROGRAM} --help ended with ${_status} and printed no usage: ${_errors}")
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
if(_about)
  execute_process(COMMAND ${HELP2MAN} --no-info --version-string=${VERSION} "--name=${_about}" --output=${PAGE}.part
                          ${_printer} RESULT_VARIABLE _status)
else()
  execute_process(COMMAND ${HELP2MAN} --no-info --version-string=${VERSION} --output=${PAGE}.part ${_printer}
                  RESULT_VARIABLE _status)
endif()
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
file(RENAME ${PAGE}.part ${PAGE})
