# Pictures and animations the views draw, at the paths the views name.
list(APPEND QUORVALIS_QML_RESOURCES
    ${CMAKE_CURRENT_LIST_DIR}/icons/quorvalis_appbar_logo.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/quorvalis_name_logo.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/arrow-back.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/arrow-up.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/arrow-down.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/person.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/quorvalis_appbar_logo_with_name.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/Chevron.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/Settings.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/record-voice-over.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/error-outline-rounded.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/refresh.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/content-copy.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/lock-outline-rounded.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/folder-open.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/folder-off.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/wifi-off.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/check-circle.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/circular-meter-bg-logo.png
    ${CMAKE_CURRENT_LIST_DIR}/icons/steam-seeklogo.png
    ${CMAKE_CURRENT_LIST_DIR}/icons/Carry.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/mid-white.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/offlane-white.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/soft-icon.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/hard-support.svg
    "${CMAKE_CURRENT_LIST_DIR}/images/Background Image.png"
    ${CMAKE_CURRENT_LIST_DIR}/lessons/map741_green_clip.jpg
    ${CMAKE_CURRENT_LIST_DIR}/animation/Loader.json
    ${CMAKE_CURRENT_LIST_DIR}/animation/Ellipsis.json)
