list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qml_engine.h
    ${CMAKE_CURRENT_LIST_DIR}/qml_engine.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/PlaceholderPage.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/RootWindow.qml)
