# The fuzz targets are built only by a fuzzing build (scripts/fuzz.sh). Their
# sources are compiled here, without code, so that a change to the core that
# breaks one is seen by the ordinary test run rather than by the next fuzzing.
# cmake -DCXX=clang++ -DSOURCE_DIR=... -P FuzzSources.cmake
file(GLOB sources ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/support/*.cpp)
set(bad "")
foreach(source ${sources})
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${SOURCE_DIR} -I${SOURCE_DIR}/fuzz ${source}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(APPEND bad "${errors}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "fuzz sources that do not compile:\n${bad}")
endif()
