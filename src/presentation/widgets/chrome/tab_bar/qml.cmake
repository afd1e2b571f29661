# The main tab bar of the shell, on the kit's select sweep and relay.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MainTab.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomTabBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/TabBarContainer.qml)
