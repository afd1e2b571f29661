# The all-stats mode: its wheel, chips and focus dock.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsAllStatsView.qml)
