# The phase-wise breakdown of a role: the view data (panels, rows and blocks
# with their texts and colour roles), the palette, the frame and renderer that
# draw it, the leaf dispatch and the shared cards.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/phase_view_spec.h ${CMAKE_CURRENT_LIST_DIR}/phase_view_spec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_blocks.h ${CMAKE_CURRENT_LIST_DIR}/phase_blocks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_palette.h ${CMAKE_CURRENT_LIST_DIR}/phase_palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_role_views.h ${CMAKE_CURRENT_LIST_DIR}/phase_role_views.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PhaseViewRenderer.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhasePanelView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseV3Shell.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseEmpty.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseBlockView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseRow2.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseRow2Hero.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseRow2Even.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseRowCell.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseSubBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseSubHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseSmallLabel.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseLeafBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseCardBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseCardSurface.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseVerdictCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseVerdictStatColumn.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseKdaCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseTfCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseSurvivalCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseDmgHealCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseChipRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseChipBox.qml)
