# velquin_module(NAME SOURCES... [LINKS ...]) : one static library per layer.
function(velquin_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(velquin_${name} STATIC ${ARG_SOURCES})
    target_include_directories(velquin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velquin_${name} PUBLIC ${ARG_LINKS} PRIVATE velquin_warnings)
endfunction()

# velquin_test(NAME SOURCES... [LINKS ...] [LABELS ...]) : a GoogleTest binary run through CTest.
function(velquin_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main velquin_warnings)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# velquin_header_module(NAME [LINKS ...]) : a layer that has no sources yet.
function(velquin_header_module name)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    add_library(velquin_${name} INTERFACE)
    target_include_directories(velquin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velquin_${name} INTERFACE ${ARG_LINKS})
endfunction()
