# The conditional rules tab, its rule editor and subject picker, the row
# frame, list row, add button and role selector the callouts tabs share, the
# base of both tabs and both editors, and the phrase vocabulary and starter
# templates the rule editors build on.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_vocabulary.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_vocabulary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_templates.h
    ${CMAKE_CURRENT_LIST_DIR}/../logic/callout_templates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callout_draft_base.h
    ${CMAKE_CURRENT_LIST_DIR}/callout_draft_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callout_role_selection.h
    ${CMAKE_CURRENT_LIST_DIR}/callout_role_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callout_subject_picker_model.h
    ${CMAKE_CURRENT_LIST_DIR}/callout_subject_picker_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callouts_tab_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/callouts_tab_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conditional_rule_draft.h
    ${CMAKE_CURRENT_LIST_DIR}/conditional_rule_draft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conditional_rules_tab_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/conditional_rules_tab_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ConditionalRulesTab.qml
    ${CMAKE_CURRENT_LIST_DIR}/ConditionalRuleDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/ConditionPill.qml
    ${CMAKE_CURRENT_LIST_DIR}/SubjectPickerDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/CollapsibleGroup.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutRuleRowFrame.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutListRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutAddButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutRoleSelector.qml)
