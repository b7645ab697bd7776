# Fails when a source file under app/ holds the start of an SQL statement as a text literal ("select ...",
# "insert ...", "update ...", "delete ..." in any case): the windows call the functions of org/, archive/ and
# admin/, which hold the statements. Run as: cmake -DROOT=<source folder> -P NoStatementsInApp.cmake
cmake_minimum_required(VERSION 3.20)

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/app/*.cpp" "${ROOT}/app/*.h")
set(found "")
foreach(source IN LISTS sources)
    file(READ "${ROOT}/${source}" text)
    string(TOLOWER "${text}" text)
    string(REGEX MATCHALL "\"(select|insert|update|delete) [^\"\n]*" hits "${text}")
    foreach(hit IN LISTS hits)
        string(APPEND found "  ${source}: ${hit}\n")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "SQL statements in app/ (move them to the subsystem's logic):\n${found}")
endif()
