# The voice feedback, voice change and voice volume sections of the
# settings page.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/voice_settings_source.h ${CMAKE_CURRENT_LIST_DIR}/voice_settings_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/voice_section_controllers.h ${CMAKE_CURRENT_LIST_DIR}/voice_section_controllers.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/VoiceFeedbackSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/VoiceChangeSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/VoiceOption.qml
    ${CMAKE_CURRENT_LIST_DIR}/VoiceVolumeSection.qml)
# The icons the sections draw, at the app's common icon paths (the module's
# own folder, so their resource paths are "assets/icons/...").
list(APPEND QUORVALIS_QML_RESOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/Mic.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/Play.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/play_void.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/speaker-mute.svg
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/icons/speaker.svg)
