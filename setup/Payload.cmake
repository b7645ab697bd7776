# build/Setup: the installer program with its payload, made from the staged program folder's files;
# build/Uninstall: the program without a payload. Included by the top level after every subdirectory,
# once every program the payload carries has its target.
set(payload_dir "${CMAKE_BINARY_DIR}/setup/payload")
file(MAKE_DIRECTORY "${payload_dir}")
file(WRITE "${payload_dir}/VELM.ini.stub" "[Settings]\r\nAppType=0\r\nDbType=0\r\n")

# The empty database the installer writes into a new installation's data/ folder.
add_custom_command(OUTPUT "${payload_dir}/TORVANData.db"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${payload_dir}/TORVANData.db"
    COMMAND velm_make_empty_db "${payload_dir}/TORVANData.db" "$<TARGET_FILE_DIR:BrelCrypt>"
    DEPENDS velm_make_empty_db BrelCrypt
    COMMENT "Building the installer's empty database" VERBATIM)

# The common template archive (202): the built-in templates as Tmp\<title>.tmp.
add_custom_command(OUTPUT "${payload_dir}/202.pakra"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${payload_dir}/templates"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${payload_dir}/templates"
    COMMAND "${CMAKE_COMMAND}" -E copy "${payload_dir}/TORVANData.db" "${payload_dir}/templates/scratch.db"
    COMMAND velm_templates "${payload_dir}/templates/scratch.db" "${payload_dir}/templates"
    COMMAND pakra pack "${payload_dir}/202.pakra" --folder "Tmp/=${payload_dir}/templates/Templates"
    DEPENDS velm_templates pakra "${payload_dir}/TORVANData.db"
    COMMENT "Packing the common template archive" VERBATIM)

# Programs and libraries travel without their debugging information.
find_program(VELM_OBJCOPY NAMES objcopy REQUIRED)
function(velm_payload_program target output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${VELM_OBJCOPY}" --strip-debug "$<TARGET_FILE:${target}>" "${output}"
        DEPENDS ${target}
        COMMENT "Copying ${target} for Setup's payload" VERBATIM)
endfunction()

# The standard edition's archive (188): its resource module.
velm_payload_program(Drapnel "${payload_dir}/Drapnel.so")
add_custom_command(OUTPUT "${payload_dir}/188.pakra"
    COMMAND pakra pack "${payload_dir}/188.pakra" "Drapnel.so=${payload_dir}/Drapnel.so"
    DEPENDS pakra "${payload_dir}/Drapnel.so"
    COMMENT "Packing the standard edition's archive" VERBATIM)

set(payload_entries "151=${payload_dir}/VELM.ini.stub" "172=${payload_dir}/TORVANData.db"
    "188=${payload_dir}/188.pakra" "202=${payload_dir}/202.pakra" "128=${VELM_SETUP_ICON}")
set(payload_depends "${payload_dir}/TORVANData.db" "${payload_dir}/188.pakra" "${payload_dir}/202.pakra"
    "${VELM_SETUP_ICON}")
foreach(carried IN ITEMS "171:VELM" "143:BrelCrypt" "169:VELMServer" "173:ZELKSoft" "174:Nivark" "153:velm-scan")
    string(REPLACE ":" ";" carried "${carried}")
    list(GET carried 0 resource)
    list(GET carried 1 program)
    velm_payload_program(${program} "${payload_dir}/${resource}.bin")
    list(APPEND payload_entries "${resource}=${payload_dir}/${resource}.bin")
    list(APPEND payload_depends "${payload_dir}/${resource}.bin")
endforeach()

add_custom_command(OUTPUT "${payload_dir}/payload.pakra"
    COMMAND pakra pack "${payload_dir}/payload.pakra" ${payload_entries}
    DEPENDS pakra ${payload_depends}
    COMMENT "Packing Setup's payload" VERBATIM)

velm_payload_program(velm_setup_program "${CMAKE_BINARY_DIR}/Uninstall")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/Setup"
    COMMAND pakra attach "${CMAKE_BINARY_DIR}/Uninstall" "${payload_dir}/payload.pakra" "${CMAKE_BINARY_DIR}/Setup"
    DEPENDS pakra "${CMAKE_BINARY_DIR}/Uninstall" "${payload_dir}/payload.pakra"
    COMMENT "Making Setup and Uninstall" VERBATIM)
add_custom_target(velm_setup_package ALL DEPENDS "${CMAKE_BINARY_DIR}/Setup" "${CMAKE_BINARY_DIR}/Uninstall")
