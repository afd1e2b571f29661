# The callouts editor's icons (outlines drawn here, the icon font for the
# rest) and the delivery switch of its rule editors.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/callout_icon.h ${CMAKE_CURRENT_LIST_DIR}/callout_icon.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CalloutIcon.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutDeliveryToggle.qml)
