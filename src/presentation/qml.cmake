list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/qml_engine.h
    ${CMAKE_CURRENT_LIST_DIR}/qml_engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/semantics_exclusion.h
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/semantics_exclusion.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/AppScaleShell.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/MainShell.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/PlaceholderPage.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/RootContent.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/RootWindow.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/shell/RouterOutlet.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/startup_error/StartupErrorApp.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/storage_locked/QuorvalisStorageLockedApp.qml
    ${CMAKE_CURRENT_LIST_DIR}/screens/storage_locked/StorageLockedScreen.qml)
