include_guard(GLOBAL)

# brisselwand_glob_sources(<var> <dir>): every .cpp/.h under <dir>, picked up again when files
# are added, so each folder's units need no list of their own.
function(brisselwand_glob_sources var dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# brisselwand_add_test_suite(<name> [QT] DIR <dir> LIBS <libs...>)
# One GoogleTest executable from every .cpp in <dir>; each test case becomes its own CTest test
# and runs through tools/sandbox, which gives it a private HOME and XDG folders.
# QT: the suite runs inside a QApplication (tests/support provides that main).
function(brisselwand_add_test_suite name)
    cmake_parse_arguments(ARG "QT" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock)
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE brisselwand_test_support)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        BRISSELWAND_FIXTURES_DIR="${BRISSELWAND_FIXTURES_DIR}"
        BRISSELWAND_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        BRISSELWAND_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/sandbox")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${name}."
        PROPERTIES TIMEOUT 300)
endfunction()
