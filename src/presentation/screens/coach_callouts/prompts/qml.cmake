# The timed prompts tab, its prompt editor and the starter library.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/custom_prompt_draft.h
    ${CMAKE_CURRENT_LIST_DIR}/custom_prompt_draft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/custom_prompts_tab_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/custom_prompts_tab_controller.cpp)
