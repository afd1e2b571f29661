list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SupportPhaseBlocks.qml)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/soft_support_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/soft_support_phases_view.cpp)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hard_support_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/hard_support_phases_view.cpp)
