# The callouts editor's built-in tab: its controller, rows and dialogs. The
# text rules and the clash check it shares with the other callout tabs live
# in ../logic and are listed here, beside their first user.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_text_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_text_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_clash.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_clash.cpp)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callout_rows.h
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callout_rows.cpp)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callouts_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callouts_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callout_dialogs.h
    ${CMAKE_CURRENT_LIST_DIR}/builtin_callout_dialogs.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/BuiltinCalloutsTab.qml
    ${CMAKE_CURRENT_LIST_DIR}/BuiltinCalloutRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutTimeStepper.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutCutValueBox.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutRewordDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutScopeDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutThresholdDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutClashDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/MmssWheelPickerDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/MmssPickerField.qml
    ${CMAKE_CURRENT_LIST_DIR}/InfoHint.qml)
