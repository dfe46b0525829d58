# An #include "..." that climbs out of its folder, or names a header without
# its folder, is found next to the including file before the include path is
# looked at: it would see past the libraries' fences. Every quoted include in
# the core and the simulator names its folder from the source root.
# cmake -DSOURCE_DIR=... -P Includes.cmake
set(bad "")
foreach(folder base link screen snapshot firmware card app sim)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      if(line MATCHES "\"\\.\\./" OR line MATCHES "\"[^/\"]*\"")
        file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
        list(APPEND bad "${where}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "includes that do not name their folder from the source root:\n${text}")
endif()
