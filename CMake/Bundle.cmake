# The same Vintora.app tree on both systems: the programs find each other and their resources by their place in it.
set(APP_CONTENTS ${PROJECT_BINARY_DIR}/Vintora.app/Contents)
set(HELPER_CONTENTS ${APP_CONTENTS}/Library/LoginItems/VintoraHelper.app/Contents)

function(vintora_info_plist contents NAME IDENTIFIER EXECUTABLE IS_ACCESSORY)
    configure_file(${PROJECT_SOURCE_DIR}/Resources/Info.plist.in ${contents}/Info.plist @ONLY)
endfunction()

vintora_info_plist(${APP_CONTENTS} Vintora dev.ardentine.vintora vintora false)
vintora_info_plist(${HELPER_CONTENTS} VintoraHelper dev.ardentine.vintora.helper vintora-helper true)

file(GLOB bundled CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Resources/Bundled/*)
foreach(file IN LISTS bundled)
    cmake_path(GET file FILENAME name)
    configure_file(${file} ${APP_CONTENTS}/Resources/${name} COPYONLY)
endforeach()
