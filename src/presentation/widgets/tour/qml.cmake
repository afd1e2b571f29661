# The guided tour's QML-facing types.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tour_anchor.h ${CMAKE_CURRENT_LIST_DIR}/tour_anchor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tour_overlay_controller.h ${CMAKE_CURRENT_LIST_DIR}/tour_overlay_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tour_spotlight_items.h ${CMAKE_CURRENT_LIST_DIR}/tour_spotlight_items.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/TourOverlay.qml
    ${CMAKE_CURRENT_LIST_DIR}/TourTooltipCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/TourTextButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/TourWelcomeModal.qml
    ${CMAKE_CURRENT_LIST_DIR}/TourSpotlightBorder.qml)
