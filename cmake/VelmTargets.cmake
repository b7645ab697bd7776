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

# velm_add_library(<target> [STATIC|SHARED] [DIR <folder>] [EXCLUDE <regex>] [LIBS <libs...>])
# Collects every .cpp below the folder (new files are picked up at the next build) so that work in
# one folder never has to touch a list in another.
function(velm_add_library target)
    cmake_parse_arguments(ARG "STATIC;SHARED;MODULE" "DIR;EXCLUDE" "LIBS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c")
    if(ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
    endif()
    set(kind STATIC)
    if(ARG_SHARED)
        set(kind SHARED)
    elseif(ARG_MODULE)
        set(kind MODULE)
    endif()
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velm_build_flags)
endfunction()

# velm_add_test(<target> [DIR <folder>] [FULL_STACKS] LIBS <libs...>)
# One GoogleTest executable per library, its cases registered with CTest when the tests run. FULL_STACKS:
# in the sanitizer build, allocations are traced through libraries without frame pointers (GLib, libgsf),
# so that a suppression naming such a library's own leak can hold.
function(velm_add_test target)
    cmake_parse_arguments(ARG "FULL_STACKS" "DIR" "LIBS" ${ARGN})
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
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
