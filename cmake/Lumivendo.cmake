# Helpers shared by every folder's CMakeLists.txt.

# Warnings for our own targets.
function(lv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
                                           $<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
  if(LV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The layering table (cmake/Layering.txt): for each folder, the folders it may include directly.
file(STRINGS "${CMAKE_SOURCE_DIR}/cmake/Layering.txt" lv_layering_lines REGEX "^[a-z][^:]*:")
set(LV_LAYERED_FOLDERS "")
foreach(line IN LISTS lv_layering_lines)
  string(REGEX REPLACE ":.*" "" folder "${line}")
  string(REGEX REPLACE "^[^:]*:[ ]*" "" below "${line}")
  separate_arguments(below)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(LV_BELOW_${id} "${below}")
  list(APPEND LV_LAYERED_FOLDERS "${folder}")
endforeach()

# The folder of the table that a source folder belongs to (the longest one that holds it), or "".
function(lv_layer_of dir out)
  set(found "")
  foreach(folder IN LISTS LV_LAYERED_FOLDERS)
    string(LENGTH "${folder}" n)
    string(LENGTH "${found}" m)
    if((dir STREQUAL folder OR dir MATCHES "^${folder}/") AND n GREATER m)
      set(found "${folder}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every folder that folder may include: itself and all the folders below it.
function(lv_layer_closure folder out)
  set(result "${folder}")
  set(todo "${folder}")
  while(todo)
    list(POP_FRONT todo current)
    string(MAKE_C_IDENTIFIER "${current}" id)
    foreach(below IN LISTS LV_BELOW_${id})
      if(NOT below IN_LIST result)
        list(APPEND result "${below}")
        list(APPEND todo "${below}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# lv_layered_includes(target): the include root of a target of this folder holds only the folders the
# layering lets it include (links to the source folders), so an upward include fails to compile.
function(lv_layered_includes target)
  file(RELATIVE_PATH dir "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  lv_layer_of("${dir}" layer)
  if(layer STREQUAL "")
    message(FATAL_ERROR "${dir} is not a folder of cmake/Layering.txt")
  endif()
  lv_layer_closure("${layer}" folders)
  string(MAKE_C_IDENTIFIER "${layer}" id)
  set(root "${CMAKE_BINARY_DIR}/lv-include/${id}")
  get_property(made GLOBAL PROPERTY LV_INCLUDE_ROOT_${id})
  if(NOT made)
    set_property(GLOBAL PROPERTY LV_INCLUDE_ROOT_${id} TRUE)
    # Shorter paths first: a folder already linked brings the folders inside it.
    list(SORT folders)
    set(linked "")
    foreach(folder IN LISTS folders)
      set(covered FALSE)
      foreach(done IN LISTS linked)
        if(folder MATCHES "^${done}/")
          set(covered TRUE)
        endif()
      endforeach()
      if(covered OR NOT EXISTS "${CMAKE_SOURCE_DIR}/${folder}")
        continue()
      endif()
      get_filename_component(parent "${root}/${folder}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
      list(APPEND linked "${folder}")
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# lv_library(name SOURCES a.cpp b.cpp [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one folder; headers are included by path from the root, and only those of the
# folder and of the folders below it can be found (lv_layered_includes).
function(lv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  lv_layered_includes(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  lv_warnings(${name})
endfunction()

# lv_test(name SOURCES ... LIBS ... [OWN_MAIN])
# OWN_MAIN: the sources bring main() (a GUI suite that creates the QApplication, say).
# One gtest executable; each test becomes a CTest test. LV_SHARED_DIR, LV_SOURCE_DIR and
# LV_ARTIFACTS_DIR are compiled in so that tests find the schemas, the fixtures and where to
# leave what they produced.
function(lv_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock lv_testsupport)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    LV_SHARED_DIR="${LV_SHARED_DIR}"
    LV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LV_ARTIFACTS_DIR="${LV_ARTIFACTS_DIR}")
  lv_warnings(${name})
  # Each test runs in a home, store root and temporary folder of its own (tests/support/isolated).
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tests/support/isolated")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# lv_benchmark(name SOURCES ... LIBS ...): built by scripts/test, run by hand.
function(lv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  lv_warnings(${name})
endfunction()

# lv_folder_library(name [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A folder whose units are written by several people at once: every .cpp of the folder is a source
# (a glob re-checked at each build), so adding a unit never touches this file.
function(lv_folder_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  lv_library(${name} SOURCES ${sources} PUBLIC_LIBS ${ARG_PUBLIC_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
endfunction()

# lv_folder_test(name LIBS ... [OWN_MAIN]): every *.cpp of the test folder in one executable.
function(lv_folder_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(ARG_OWN_MAIN)
    lv_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS} OWN_MAIN)
  else()
    lv_test(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  endif()
endfunction()

# lv_link_if_present(target lib ...): links each library that some folder has defined by now.
function(lv_link_if_present target)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      target_link_libraries(${target} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()

# Adds every subfolder that has a CMakeLists.txt (tools/, each program in its own folder).
function(lv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
