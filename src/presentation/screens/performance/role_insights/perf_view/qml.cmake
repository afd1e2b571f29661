# The performance mode's wheel and the stage both webs stand on.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsPerfView.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiWebStage.qml)
