# The settings page's account and data rows and their typed-phrase dialogs.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/account_deletion_source.h ${CMAKE_CURRENT_LIST_DIR}/account_deletion_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/account_data_controllers.h ${CMAKE_CURRENT_LIST_DIR}/account_data_controllers.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/DeleteMyDataRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/DeleteMyAccountRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/DeleteConfirmationDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/DeleteAccountConfirmationDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/DeleteDataConfirmationDialog.qml)
