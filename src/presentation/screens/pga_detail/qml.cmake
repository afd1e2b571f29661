# The post-game analysis page: its controller, the navigation bar and the two
# tabs, with the debrief's controller and blocks.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_visits.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_visits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDetailScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3StatusState.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaMatchNavBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaNavStepButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaTabChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeroSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefMetaChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeroStrip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3HeroPortrait.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaScorecardView.qml)
# The scorecard tab's view data.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_controller.cpp)
# The scorecard's role-specific and phase-wise sections.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_role_section_model.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_role_section_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_phase_wise_model.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_phase_wise_model.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaScorecardRoleSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaScorecardPhaseWiseSection.qml)
