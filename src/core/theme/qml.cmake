# The theme's QML faces: singletons over the tokens, value types, and the
# painted items whose geometry comes from the tested functions beside them.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/app_scale.h ${CMAKE_CURRENT_LIST_DIR}/app_scale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_dimensions.h ${CMAKE_CURRENT_LIST_DIR}/app_dimensions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_colors_qml.h
    ${CMAKE_CURRENT_LIST_DIR}/app_text_styles_qml.h ${CMAKE_CURRENT_LIST_DIR}/app_text_styles_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ds_type_qml.h ${CMAKE_CURRENT_LIST_DIR}/ds_type_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_text_styles_qml.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_text_styles_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/theme_args.h
    ${CMAKE_CURRENT_LIST_DIR}/motion_curves_qml.h ${CMAKE_CURRENT_LIST_DIR}/motion_curves_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_theme_qml.h ${CMAKE_CURRENT_LIST_DIR}/app_theme_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/theme_value_types.h
    ${CMAKE_CURRENT_LIST_DIR}/cut_shape_border_qml.h ${CMAKE_CURRENT_LIST_DIR}/cut_shape_border_qml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cut_shape_item.h ${CMAKE_CURRENT_LIST_DIR}/cut_shape_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/glow_shape.h ${CMAKE_CURRENT_LIST_DIR}/glow_shape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tabular_text.h ${CMAKE_CURRENT_LIST_DIR}/tabular_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_placement_qml.h ${CMAKE_CURRENT_LIST_DIR}/popup_placement_qml.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/StyledText.qml
    ${CMAKE_CURRENT_LIST_DIR}/CutOutline.qml
    ${CMAKE_CURRENT_LIST_DIR}/SafeEffect.qml)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/controls/ThemeButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/controls/ThemeChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/controls/ThemeSwitch.qml
    ${CMAKE_CURRENT_LIST_DIR}/controls/ThemeTextField.qml
    ${CMAKE_CURRENT_LIST_DIR}/controls/ThemeToolTip.qml)
