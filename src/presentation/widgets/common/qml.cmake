# Shared views of the kit.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/HeaderBand.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogBody.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogFrame.qml)
# The interaction look and the button built on it.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pressable_surface.h ${CMAKE_CURRENT_LIST_DIR}/pressable_surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_button_style.h ${CMAKE_CURRENT_LIST_DIR}/custom_button_style.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_hover_container.h ${CMAKE_CURRENT_LIST_DIR}/custom_hover_container.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_dialog_result.h ${CMAKE_CURRENT_LIST_DIR}/custom_dialog_result.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snack_bar_queue.h ${CMAKE_CURRENT_LIST_DIR}/snack_bar_queue.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PressableSurface.qml
    ${CMAKE_CURRENT_LIST_DIR}/PressableTap.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomHoverContainer.qml
    ${CMAKE_CURRENT_LIST_DIR}/DialogCloseButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/NonDismissibleDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/DialogHost.qml
    ${CMAKE_CURRENT_LIST_DIR}/SnackBarHost.qml)
