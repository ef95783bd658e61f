# QtKeychain for Qt 5 (Debian: qtkeychain-qt5-dev): the desktop's secret store (Secret Service,
# KWallet) for the member account's tokens. Imported once and made global.
include_guard(GLOBAL)
find_package(Qt5Keychain REQUIRED)
if(TARGET qt5keychain)
  set_target_properties(qt5keychain PROPERTIES IMPORTED_GLOBAL TRUE)
endif()
