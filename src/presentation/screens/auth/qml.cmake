# The sign-in screens (browser and manual), their panel, wordmark and the
# logo-only app bar above them, and the consent screen.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sign_in_qml_types.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/LoginScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/ManualAuthScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/SignInPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/SignInWordmark.qml
    ${CMAKE_CURRENT_LIST_DIR}/SignInAppBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/../end_user_license_agreement/EndUserLicenseAgreementScreen.qml)
