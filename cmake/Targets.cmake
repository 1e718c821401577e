add_custom_target(libraries)

# zq_add_static(name folder): every source below the folder, as a target that tests can link to reach its inside.
function(zq_add_static name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
endfunction()

# zq_add_shared(name static prefix): the shared library made of a static target; it exports only names with the prefix.
#
# Every library carries its own common/ under the same names. Were those visible, the transport library would bind
# to the control library's log. A library is never unmapped, since its threads may outlive a dlclose.
function(zq_add_shared name static prefix)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${prefix}*; local: *; };\n")

    add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
    target_link_libraries(${name} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${static}>)
    target_link_options(${name} PRIVATE LINKER:--version-script=${script} LINKER:--as-needed LINKER:-z,nodelete)
    if(NOT ZQ_SANITIZERS) # Their run time is the program's to bring.
        target_link_options(${name} PRIVATE LINKER:--no-undefined)
    endif()
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script} BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH $ORIGIN)
    add_dependencies(libraries ${name})
endfunction()
