# One static library per layer, built from every source in its folder, so that adding a
# file to a layer needs no edit here.
function(znm_add_layer target)
  cmake_parse_arguments(L "" "DIR;EXCLUDE" "LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${L_DIR}/*.cpp ${L_DIR}/*.h ${L_DIR}/*.qrc)
  if(L_EXCLUDE)
    # A sub-folder that is a layer target of its own.
    list(FILTER _srcs EXCLUDE REGEX "^${L_DIR}/${L_EXCLUDE}/")
  endif()
  if(NOT _srcs)
    # An empty layer still needs a translation unit to be a library.
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_stub} "// layer without sources yet\n")
    set(_srcs ${_stub})
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  set_property(GLOBAL APPEND PROPERTY ZNM_LAYERS ${target})
endfunction()

# One test executable per folder of tests/: every tst_*.cpp in it, with GoogleTest's main.
function(znm_add_test_dir name)
  cmake_parse_arguments(T "PG" "LABEL" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  set(_exe tst_${name})
  add_executable(${_exe} ${_srcs})
  target_link_libraries(${_exe} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock znm_test_support)
  target_compile_definitions(${_exe} PRIVATE
      ZNM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
      ZNM_BINARY_DIR="${PROJECT_BINARY_DIR}"
      ZNM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${_exe})
  set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 900)
  if(T_LABEL)
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL})
  endif()
  if(T_PG)
    add_test(NAME ${name}_pg COMMAND ${_exe})
    set_tests_properties(${name}_pg PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ZNM_TEST_BACKEND=PG"
        LABELS pg TIMEOUT 900)
  endif()
endfunction()
