# Dependencies of the Windows cross build. The header-only JSON library is taken from the build
# machine's package, exposed through a folder that holds only its headers (never /usr/include).
set(velquin_json_include ${CMAKE_BINARY_DIR}/deps/json-include)
if(NOT EXISTS ${velquin_json_include}/nlohmann)
    file(MAKE_DIRECTORY ${velquin_json_include})
    file(CREATE_LINK /usr/include/nlohmann ${velquin_json_include}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${velquin_json_include})

find_package(Threads REQUIRED)
