# Type information and dispatch glue generated from a library description (tools/gen_typelib.py).
# The description's file name is the library's name; the generated <Name>.h is found on the
# target's include path.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(orv_typelib target description namespace)
  get_filename_component(_name ${description} NAME_WE)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/typelib)
  add_custom_command(OUTPUT ${_out}/${_name}.h ${_out}/${_name}.cpp
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/gen_typelib.py ${description} ${_out}
      --namespace ${namespace}
    DEPENDS ${description} ${PROJECT_SOURCE_DIR}/tools/gen_typelib.py
    COMMENT "Generating the type library ${_name}")
  target_sources(${target} PRIVATE ${_out}/${_name}.cpp ${_out}/${_name}.h)
  target_include_directories(${target} PRIVATE ${_out})
endfunction()
