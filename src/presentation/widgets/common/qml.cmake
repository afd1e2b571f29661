# Shared views of the kit.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/HeaderBand.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogBody.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogFrame.qml)
# The interaction look and the button built on it.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pressable_surface.h ${CMAKE_CURRENT_LIST_DIR}/pressable_surface.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_pointer.h ${CMAKE_CURRENT_LIST_DIR}/window_pointer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_button_style.h ${CMAKE_CURRENT_LIST_DIR}/custom_button_style.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_hover_container.h ${CMAKE_CURRENT_LIST_DIR}/custom_hover_container.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_dialog_result.h ${CMAKE_CURRENT_LIST_DIR}/custom_dialog_result.cpp
    ${CMAKE_CURRENT_LIST_DIR}/snack_bar_queue.h ${CMAKE_CURRENT_LIST_DIR}/snack_bar_queue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyed_list_model.h ${CMAKE_CURRENT_LIST_DIR}/keyed_list_model.cpp)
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
# Small shared views: the product mark and loaders, status and coach lines,
# headers, portraits, the Refresh-profile action, tags and the locked card.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/painted_property.h
    ${CMAKE_CURRENT_LIST_DIR}/tinted_svg.h ${CMAKE_CURRENT_LIST_DIR}/tinted_svg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_status_line.h ${CMAKE_CURRENT_LIST_DIR}/startup_status_line.cpp
    ${CMAKE_CURRENT_LIST_DIR}/refresh_profile_action.h ${CMAKE_CURRENT_LIST_DIR}/refresh_profile_action.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/QuorvalisMark.qml
    ${CMAKE_CURRENT_LIST_DIR}/QuorvalisLoader.qml
    ${CMAKE_CURRENT_LIST_DIR}/MarkLoader.qml
    ${CMAKE_CURRENT_LIST_DIR}/StartupStatusLine.qml
    ${CMAKE_CURRENT_LIST_DIR}/CoachLine.qml
    ${CMAKE_CURRENT_LIST_DIR}/CommonGameHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/HeroPortrait.qml
    ${CMAKE_CURRENT_LIST_DIR}/RefreshProfileAction.qml
    ${CMAKE_CURRENT_LIST_DIR}/ScoreDeltaTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/GlobalBackBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/LockedCtaCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/LockedPill.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoundedPressable.qml)
