# The themed panel, the badge, the profile picture and the key chips.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/panel_painters.h ${CMAKE_CURRENT_LIST_DIR}/panel_painters.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CustomContainer.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomBadge.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomProfileImage.qml
    ${CMAKE_CURRENT_LIST_DIR}/HotkeyChipWidget.qml)
