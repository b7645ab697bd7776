# Shared build rules: warnings, hardening, sanitizers, and the helpers that turn one folder into
# one library target and one test folder into one test executable.

add_library(velm_build_flags INTERFACE)
target_compile_options(velm_build_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
    # A call that can fail says so in its result ([[nodiscard]]); dropping that result does not build.
    -Werror=unused-result
    -fstack-protector-strong)
target_compile_definitions(velm_build_flags INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
target_link_options(velm_build_flags INTERFACE -Wl,-z,relro,-z,now)
if(VELM_SANITIZE)
    target_compile_options(velm_build_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                      -fno-sanitize-recover=undefined)
    target_link_options(velm_build_flags INTERFACE -fsanitize=address,undefined)
endif()
include(CheckPIESupported)
check_pie_supported()

# velm_add_library(<target> [STATIC|SHARED|MODULE] [LIBS <libs...>])
# A library is the folder of the CMakeLists.txt that makes it: every .cpp and .c below it (new files are
# picked up at the next build), but those of sub-folders with a CMakeLists.txt of their own, which make a
# library or a program of their own. A static library is named after its folder, "velm_" and the folder's
# path with "_" for "/" (velm_app_archive for app/archive); a shared library or module is a deliverable and
# carries the name it is installed under. LIBS are the libraries its sources include, no more and no less
# (tools/linkcheck checks it).
function(velm_add_library target)
    cmake_parse_arguments(ARG "STATIC;SHARED;MODULE" "" "LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "velm_add_library(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    set(kind STATIC)
    if(ARG_SHARED)
        set(kind SHARED)
    elseif(ARG_MODULE)
        set(kind MODULE)
    endif()
    if(kind STREQUAL "STATIC")
        file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${dir}")
        string(REPLACE "/" "_" expected "velm_${folder}")
        if(NOT target STREQUAL expected)
            message(FATAL_ERROR "The library of ${folder}/ is named ${expected}, not ${target}")
        endif()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    file(GLOB_RECURSE apart LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
    foreach(lists IN LISTS apart)
        cmake_path(GET lists PARENT_PATH subfolder)
        foreach(source IN LISTS sources)
            cmake_path(IS_PREFIX subfolder "${source}" NORMALIZE inside)
            if(inside)
                list(REMOVE_ITEM sources "${source}")
            endif()
        endforeach()
    endforeach()
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velm_build_flags)
endfunction()

# velm_add_program(<target> [LIBS <libs...>])
# A program is the folder of the CMakeLists.txt that makes it, globbed as a library is.
function(velm_add_program target)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} velm_build_flags)
endfunction()

# velm_add_test(<target> [DIR <folder>] [FULL_STACKS] [TIMEOUT <seconds>] LIBS <libs...>)
# One GoogleTest executable per library, its cases registered with CTest when the tests run. FULL_STACKS:
# in the sanitizer build, allocations are traced through libraries without frame pointers (GLib, libgsf),
# so that a suppression naming such a library's own leak can hold. TIMEOUT: each case's limit, where it is longer
# than the run's own.
function(velm_add_test target)
    cmake_parse_arguments(ARG "FULL_STACKS" "DIR;TIMEOUT" "LIBS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock velm_build_flags)
    target_compile_definitions(${target} PRIVATE
        VELM_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
        VELM_SCREENS_DIR="${VELM_SCREENS_DIR}"
        VELM_PROGRAM_DIR="${VELM_PROGRAM_DIR}")
    if(VELM_SANITIZE)
        # Leaks inside system libraries are theirs: the tests read the suppressions that name those
        # libraries only, so a leak of ours still fails its test.
        target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/sanitizer/LeakSuppressions.cpp")
        target_compile_definitions(${target} PRIVATE
            VELM_LEAK_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp")
        if(ARG_FULL_STACKS)
            target_compile_definitions(${target} PRIVATE VELM_FULL_ALLOCATION_STACKS)
        endif()
    endif()
    set(limit "")
    if(ARG_TIMEOUT)
        set(limit TIMEOUT ${ARG_TIMEOUT})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" ${limit})
endfunction()

# velm_write_link_map(<file>)
# Writes every target of the tree with its folder, sources and direct links, one per line
# ("name<TAB>type<TAB>folder<TAB>sources<TAB>links", lists separated by ";"), for tools/linkcheck. Interface
# libraries have a line too, with neither sources nor links, so that a link to one of them names a target.
function(velm_write_link_map file)
    set(lines "")
    set(folders "${CMAKE_SOURCE_DIR}")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "UTILITY")
                continue()
            elseif(type STREQUAL "INTERFACE_LIBRARY")
                string(APPEND lines "${target}\t${type}\t${folder}\t\t\n")
                continue()
            endif()
            get_target_property(sources ${target} SOURCES)
            get_target_property(links ${target} LINK_LIBRARIES)
            if(NOT links)
                set(links "")
            endif()
            string(APPEND lines "${target}\t${type}\t${folder}\t${sources}\t${links}\n")
        endforeach()
    endwhile()
    file(WRITE "${file}" "${lines}")
endfunction()
