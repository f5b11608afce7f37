# Delay-loaded system libraries. A program linking delayload::NAME instead of NAME loads NAME.dll
# at its first call into it rather than before its entry point: for the libraries that the way to
# the sign-in window does not use (Wine loads some slowly: bcrypt.dll starts GnuTLS).
#   tarvo_delay_load_library(NAME)
# The delay-import archive is made from the toolchain's import library at configure time.
function(tarvo_delay_load_library name)
  find_library(import_library_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
  set(import_library ${import_library_${name}})
  execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${import_library}
                  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_NM} ${import_library} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL " I __imp_[^\r\n]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I __imp_" "")
  list(REMOVE_DUPLICATES imports)
  list(JOIN imports "\n" exports)

  set(def ${CMAKE_BINARY_DIR}/delayload/${name}.def)
  set(archive ${CMAKE_BINARY_DIR}/delayload/lib${name}_delay.a)
  # Left untouched when unchanged, so that the archive stays and nothing relinks.
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY ${dll}\nEXPORTS\n${exports}\n" @ONLY)
  if(NOT EXISTS ${archive} OR ${def} IS_NEWER_THAN ${archive})
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${archive}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(delayload::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delayload::${name} PROPERTIES IMPORTED_LOCATION ${archive})
endfunction()

foreach(name bcrypt crypt32 winmm)
  tarvo_delay_load_library(${name})
endforeach()
