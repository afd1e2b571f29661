# The update views: the forced-update dialog and its host, the app bar's
# update chip, the title bar's update card and the restart-loop banner.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_view_rules.h ${CMAKE_CURRENT_LIST_DIR}/update_view_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_view_models.h ${CMAKE_CURRENT_LIST_DIR}/update_view_models.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/UpdateIcon.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProgressRing.qml
    ${CMAKE_CURRENT_LIST_DIR}/BinaryUpdateChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/BinaryUpdateIndicator.qml
    ${CMAKE_CURRENT_LIST_DIR}/ForcedBinaryUpdateDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/BinaryUpdateHost.qml
    ${CMAKE_CURRENT_LIST_DIR}/UpdatePopover.qml
    ${CMAKE_CURRENT_LIST_DIR}/LoopGuardBanner.qml)
list(APPEND QUORVALIS_QML_RESOURCES
    ${CMAKE_CURRENT_LIST_DIR}/icons/clock.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/close.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/cloud-download.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/error.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/restore.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/system-update.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/verified.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/warning.svg)
