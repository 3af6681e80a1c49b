# Helpers shared by every folder's CMakeLists.txt.

# Warnings for our own targets.
function(lv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual
                                           $<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
  if(LV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# lv_library(name SOURCES a.cpp b.cpp [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one folder; headers are included by path from the root.
function(lv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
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
