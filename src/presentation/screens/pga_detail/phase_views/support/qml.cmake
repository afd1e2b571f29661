list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SupportPhaseBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/SupportSavesBlock.qml)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/soft_support_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/soft_support_phases_view.cpp)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/hard_support_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/hard_support_phases_view.cpp)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/support_phase_parts.h ${CMAKE_CURRENT_LIST_DIR}/support_phase_parts.cpp)
