list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CarryPhaseBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryVerdictBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarrySubBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryStatGrid.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryNetWorthStrip.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryDeathSituationBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryPostAegisBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarrySubHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryCaption.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryFigure.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryEndWrap.qml
    ${CMAKE_CURRENT_LIST_DIR}/CarryTallest.qml)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/carry_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/carry_phases_view.cpp)
