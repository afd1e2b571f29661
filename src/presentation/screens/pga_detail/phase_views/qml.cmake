# The phase-wise breakdown of a role: the view data (panels, rows and blocks
# with their texts and colour roles), the palette, and the leaf dispatch.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/phase_view_spec.h ${CMAKE_CURRENT_LIST_DIR}/phase_view_spec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_blocks.h ${CMAKE_CURRENT_LIST_DIR}/phase_blocks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_palette.h ${CMAKE_CURRENT_LIST_DIR}/phase_palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_role_views.h ${CMAKE_CURRENT_LIST_DIR}/phase_role_views.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PhaseLeafBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseCardBlocks.qml)
