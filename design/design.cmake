# Extra dependencies of velta_design. Included by design/CMakeLists.txt right
# after the library is defined; several people add to this file.

find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
target_link_libraries(velta_design PUBLIC ZLIB::ZLIB nlohmann_json::nlohmann_json)

# A stand-in language library for the tests of the language binding and the
# file-version helper: known texts and a known version record.
if(BUILD_TESTING)
  velta_add_runtime_library(velta_design_fake_sprache NO_STAGE
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fake_sprache.cpp
    EXPORTS SetSprache GetText
    VERSION 2.1.0.37)
  # The test program is defined after this file is read.
  function(velta_design_test_setup)
    if(TARGET design_tests)
      target_compile_definitions(design_tests PRIVATE
        VELTA_FAKE_SPRACHE="$<TARGET_FILE:velta_design_fake_sprache>"
        VELTA_MODULE_WITHOUT_TEXTS="$<TARGET_FILE:velta_test_module_a>")
      add_dependencies(design_tests velta_design_fake_sprache velta_test_module_a)
    endif()
  endfunction()
  cmake_language(DEFER CALL velta_design_test_setup)
endif()

# The parameter-list views and verification objects sit on the object store.
target_link_libraries(velta_design PUBLIC velta_objectstore)

if(BUILD_TESTING)
  # Small calculation libraries for the tests of the library binding, built
  # into one folder whose path design_tests receives as
  # VELTA_CALC_TEST_MODULES.
  set(velta_calc_test_module_dir ${CMAKE_CURRENT_BINARY_DIR}/calc_test_modules)
  set(velta_calc_test_modules "")
  foreach(m echo fail garbage truncated nooutput mark)
    velta_add_runtime_library(test_calc_${m} NO_STAGE
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/modules/calc_${m}.cpp
      EXPORTS Bemessen)
    list(APPEND velta_calc_test_modules test_calc_${m})
  endforeach()
  velta_add_runtime_library(test_calc_noexport NO_STAGE
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/modules/calc_noexport.cpp
    EXPORTS Berechnen)
  list(APPEND velta_calc_test_modules test_calc_noexport)
  target_link_libraries(test_calc_mark PRIVATE velta_design)
  set_target_properties(${velta_calc_test_modules} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${velta_calc_test_module_dir})

  function(velta_wire_calc_test_modules)
    if(TARGET design_tests)
      target_compile_definitions(design_tests PRIVATE
        VELTA_CALC_TEST_MODULES="${velta_calc_test_module_dir}")
      add_dependencies(design_tests ${velta_calc_test_modules})
    endif()
  endfunction()
  cmake_language(DEFER CALL velta_wire_calc_test_modules)
endif()

# The backend draws the plate outline and the anchors' hole circles with the
# geometry core.
target_link_libraries(velta_design PUBLIC velta_geometry)

# The display texts are tested against the real language library.
if(BUILD_TESTING)
  function(velta_design_sprache_setup)
    if(TARGET design_tests AND TARGET Sprache)
      target_compile_definitions(design_tests PRIVATE VELTA_SPRACHE_MODULE="$<TARGET_FILE:Sprache>")
      add_dependencies(design_tests Sprache)
    endif()
    # The backend's end-to-end tests run the calculation libraries that exist.
    foreach(lib Platecalc Calcetagc Calctr029)
      if(TARGET design_tests AND TARGET ${lib})
        string(TOUPPER ${lib} upper)
        target_compile_definitions(design_tests PRIVATE VELTA_${upper}_MODULE="$<TARGET_FILE:${lib}>")
        add_dependencies(design_tests ${lib})
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velta_design_sprache_setup)
endif()

# The catalogue's multilingual texts are split with PCRE2 (UTF-16 code units).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTA_PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
target_link_libraries(velta_design PUBLIC PkgConfig::VELTA_PCRE2_16)
