# Fails naming the files a clean build of a target would not make: the files of the target's build
# graph, read from the Ninja build tree without building anything.
#   cmake -DBUILD_DIR=<build folder> -DNINJA=<ninja> -DGENERATOR=<generator> -DTARGET=<target>
#         -DFILES=<file;...> -P cmake/check_target_brings.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT GENERATOR STREQUAL "Ninja")
  message("skipped: the check reads a Ninja build tree, not one of ${GENERATOR}")
  return()
endif()
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t graph ${TARGET}
  OUTPUT_VARIABLE graph ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja cannot give the build graph of ${TARGET}: ${error}")
endif()
# Every file the target's build reads or makes is a node labelled with its path, relative to the
# build folder where it lies in it.
string(REGEX MATCHALL "label=\"[^\"]+\"" labels "${graph}")
set(nodes "")
foreach(label IN LISTS labels)
  string(REGEX REPLACE "^label=\"(.*)\"$" "\\1" path "${label}")
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${BUILD_DIR} NORMALIZE)
  list(APPEND nodes ${path})
endforeach()

set(missing "")
foreach(file IN LISTS FILES)
  cmake_path(NORMAL_PATH file)
  if(NOT file IN_LIST nodes)
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "A build of ${TARGET} alone does not make:\n  ${missing}")
endif()
message("${TARGET} brings ${FILES}")
