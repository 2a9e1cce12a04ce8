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
