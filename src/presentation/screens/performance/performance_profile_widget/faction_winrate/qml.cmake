# The faction win rates card: two mirrored side tiles, each a liquid sphere
# and its count chips, and the painters of the sphere.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/faction_winrate.h ${CMAKE_CURRENT_LIST_DIR}/faction_winrate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/liquid_painter.h ${CMAKE_CURRENT_LIST_DIR}/liquid_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/FactionWinrateCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/FactionTile.qml
    ${CMAKE_CURRENT_LIST_DIR}/FactionChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/FactionMatchesChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/FactionMatchesPill.qml
    ${CMAKE_CURRENT_LIST_DIR}/LiquidSphere.qml)
