<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Układ</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Wideo</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Filtry</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Efekty</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Korekcja trapezu</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Ostrość</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Redukcja szumów</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Członkostwo</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Wirtualne tło</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>FunctionController</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>WidgetDescription</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>noDeviceMsgWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nie wykryto urządzenia</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Nie przypominaj dzisiaj</translation>
    </message>
</context>
<context>
    <name>MessageDialogLarge</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Nie przypominaj dzisiaj</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Inne rozwiązania</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Inne rozwiązania</translation>
    </message>
</context>
<context>
    <name>DialogToast</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>DialogWindowsRect</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
<context>
    <name>LumiscopeV4</name>
    <message>
        <source>LAB_FIXED_MOVING_FRAME</source>
        <translation>Przeciąganie ramki i wideo</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Przeciąganie tylko wideo</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Tryb okna</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Przekształć</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Zamień źródła</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Przechwyć</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problem z połączeniem sieciowym</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Sprawdź, czy połączenie sieciowe i jego ustawienia działają prawidłowo.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Problem z serwerem</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Serwer jest obecnie zajęty. Spróbuj ponownie później.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Dodaj nowy profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Nazwa profilu</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Zmień nazwę</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Usuń profil</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Czy na pewno chcesz usunąć ten profil?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Zabezpieczenia i prywatność nie są włączone</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Aby korzystać z Lumiscope 4, należy włączyć zabezpieczenia i prywatność.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Zbyt wysokie użycie {0}</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>Użycie {0} na poziomie {1} może spowodować niestabilność systemu</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Inne aplikacje zużywają zbyt dużo zasobów. Zamknij je, aby zmniejszyć zużycie.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Nie przypominaj dzisiaj</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Dokończ konfigurację korekcji trapezu, zanim użyjesz tego skrótu.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Naciśnij</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>lub kliknij prawym przyciskiem, aby wyjść z trybu okna</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ustawienia źródła</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Zmień źródło</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Dodaj źródło</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Usuń źródło</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Ustaw w aplikacji „Lumiscope” jako źródło.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Kliknij prawym przyciskiem, aby utworzyć nowe źródło.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zamknij</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ustawienia źródła</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Rozdzielczość kamery</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Liczba klatek (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Wybierz źródło wejścia</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nie wykryto urządzenia</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Urządzenie mobilne</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Dalej</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Oczekiwanie na połączenie</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Krok 1: komputer</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[NIE zamykaj] tego okna i [poczekaj], aż telefon się połączy. Po nawiązaniu połączenia okno się zamknie, a ekran telefonu pojawi się w Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Oczekiwanie na połączenie…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Krok 2: telefon</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Pobierz APP Beamcast ze sklepu Play/App Store (Android / iOS).</translation>
    </message>
    <message>
        <source>LAB_Android</source>
        <translation>Android</translation>
    </message>
    <message>
        <source>LAB_iOS</source>
        <translation>iOS</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_2</source>
        <translation>2. Włącz [Przesyłaj do komputera], aby telefon połączył się z Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Naciśnij</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>lub kliknij prawym przyciskiem myszy, aby wyjść z trybu okna</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Folder zrzutów ekranu</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Obróć i odbij</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Obróć w lewo o 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Obróć w prawo o 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Odbicie poziome</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Odbicie pionowe</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ustawienia źródła</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Rozdzielczość kamery</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Liczba klatek (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Ogólne</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Skróty</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Ustawienia</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Dodaj klawisz znaku do wprowadzonego skrótu.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Wprowadź skrót klawiszowy.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Ten skrót jest już używany.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Nie można użyć tego skrótu. Wprowadź inny.</translation>
    </message>
</context>
<context>
    <name>DialogKeyStoneDes</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_INSTRUCTION</source>
        <translation>Instrukcja korekcji trapezu</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Krok 1. Przeciągnij kwadrat na obiekt, który chcesz skorygować.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Krok 2. Korekcja trapezu zostanie wykonana po kliknięciu Gotowe.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zamknij</translation>
    </message>
</context>
<context>
    <name>DownloadFileDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Pobieranie</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Pobieranie…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problem z połączeniem sieciowym</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Sprawdź, czy połączenie sieciowe i jego ustawienia działają prawidłowo.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Pobieranie</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Dla wybranego regionu nie skonfigurowano serwera pobierania.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zamknij</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeA</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeB</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>Jasność</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Odcień</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Ostrość</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Nasycenie</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Kompensacja tylnego światła</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Ekspozycja</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Wzmocnienie</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Przysłona</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Balans bieli</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeC</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>Jasność</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Kompensacja słabego światła</translation>
    </message>
</context>
<context>
    <name>PropertyCellTypeD</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BRIGHTNESS</source>
        <translation>Jasność</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Redukcja migotania</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Wyłączone</translation>
    </message>
</context>
<context>
    <name>PropertycelltypeMirrorRotate</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Obróć i odbij</translation>
    </message>
</context>
<context>
    <name>WidgetAboutSettingHotKeyPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Skróty</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Poniższe funkcje można szybko wykonać za pomocą klawiatury lub przycisków myszy.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Kroki konfiguracji:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Kliknij pole wyboru lub nazwę funkcji, aby wybrać żądaną funkcję.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Naciśnij klawisz, który chcesz przypisać do wybranej funkcji.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Aby wrócić do pierwotnego ustawienia, kliknij przycisk Cofnij po prawej.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Skróty nie działają w innych programach.</translation>
    </message>
</context>
<context>
    <name>WidgetAboutSettingNormalPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LANGUAGE</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Chiny (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Czechy (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Francja (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Niemcy (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Włochy (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japonia (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Holandia (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polska / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Rosja (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Korea Południowa (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Hiszpania (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Tajwan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Tajlandia (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Rozdzielczość udostępniania wideo</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Wybierz rozdzielczość wyświetlaną w innych aplikacjach wideo.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Folder zrzutów ekranu</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Zmień</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Wygląd</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Tryb ciemny</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Tryb jasny</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Technologia wyświetlania obrazu</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD lub NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>Redukcja szumów AI mikrofonu</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Wersja oprogramowania</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Program poprawy jakości obsługi</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Zgadzam się na udostępnianie anonimowych danych o użytkowaniu, aby pomóc ulepszyć Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Oświadczenie o ochronie prywatności</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Wszelkie prawa zastrzeżone.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatyczna</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Wersja firmware</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Ostrość</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Tryb ostrości</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Ręczna ostrość</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Autofokus</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Ogniskowa</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Ustaw ostrość</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Stała ostrość</translation>
    </message>
</context>
<context>
    <name>WidgetFace2dItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>WidgetFilterEffect</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Filtry</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Wygładzanie</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Odcień skóry</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Porównaj</translation>
    </message>
</context>
<context>
    <name>WidgetKeystoneCorrection</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Korekcja trapezu</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Po włączeniu ePTZ zostanie wyłączone.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Automatyczna korekcja trapezu</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Pionowo</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Poziomo</translation>
    </message>
</context>
<context>
    <name>WidgetKeystoneCorrectionV2</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Korekcja trapezu</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Po włączeniu ePTZ zostanie wyłączone.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Tryb korekcji</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatyczny</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Ręczny</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>Obiekt jest wykrywany automatycznie.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Wykryto obiekt.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Nie wykryto obiektu. Ustaw kamerę i odśwież.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Przeciągnij ramkę na obiekt, który chcesz skalibrować.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Edytuj</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Proporcje obrazu</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Domyślne</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Dokument (pionowo)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Dokument (poziomo)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Niestandardowe</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Poziomo</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Pionowo</translation>
    </message>
</context>
<context>
    <name>WidgetPipComposing</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Układ</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
</context>
<context>
    <name>WidgetProfileItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Zmień nazwę</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Kopiuj profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Usuń profil</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Transmisja na żywo</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Rozmowa wideo</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferencja</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Przesyłaj do komputera</translation>
    </message>
</context>
<context>
    <name>WidgetProfileSetting</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_PLUGIN_PROFILE</source>
        <translation>Profil</translation>
    </message>
</context>
<context>
    <name>WidgetProperty</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Wideo</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Podstawowe</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Zaawansowane</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Redukcja szumów</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Poziom redukcji szumów</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Niski</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Średni</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Wysoki</translation>
    </message>
</context>
<context>
    <name>widgetFace2D</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Efekty</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Zmień się w postać w mgnieniu oka. Pobierz teraz plik efektów.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Efekty twarzy wymagają modelu punktów twarzy, który nie jest zainstalowany na tym komputerze. Zainstaluj pakiet libdlib-data, a następnie ponownie otwórz ten panel.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Wybierz serwer</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Serwer globalny</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Serwer w Chinach</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Pobierz teraz</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
</context>
<context>
    <name>widgetHotkeyItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_1</source>
        <translation>Przełącz na scenę 1 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Przełącz na scenę 2 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Przełącz na scenę 3 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Przełącz na scenę 4 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Przełącz na scenę 5 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Przełącz na scenę 6 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Przełącz na scenę 7 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Przełącz na scenę 8 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Przełącz na scenę 9 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Przełącz na scenę 10 wirtualnej kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Włącz/wyłącz redukcję szumów AI</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Włącz/wyłącz filtr obrazu</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Włącz/wyłącz efekt obrazu</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Włącz/wyłącz ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Włącz/wyłącz korekcję trapezu</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Włącz/wyłącz autofokus</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Wirtualne tło</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Witamy w Wirtualnym tle</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Wymaga modelu, który oddziela osoby od tła, w folderze models zasobów Lumiscope. Zainstaluj ponownie Lumiscope lub pobierz model do tego folderu, a następnie kliknij Odśwież.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Nie można odczytać modelu. Upewnij się, że plik jest kompletny i czytelny.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Pobierz</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Wykrywanie…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Aby tło było przezroczyste, włącz format ARGB w oprogramowaniu innej firmy.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Tło</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Przezroczystość</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Rozmycie</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Wybierz</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Rozmycie</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Poziom</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Zwierzęta</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Urocze</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Inne</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Nieśmiały</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Kot</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Królik</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Brodacz</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Maska</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Mysz</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Kokarda</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Czarny kot</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Duża głowa</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Kapelusz</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Świnka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Fajka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Wampir</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Złość</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Szczeniak</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Korona</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Wianek</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Członkostwo</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Wyloguj</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Zaloguj</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Zaloguj się do członkostwa Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Członkowie zachowują swoje ustawienia i jako pierwsi dostają najnowsze efekty.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Wpisz adres e-mail</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Nieprawidłowy format</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Nie pamiętasz hasła?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Co najmniej 6 znaków</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Nie wylogowuj mnie</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Lub zaloguj się przez</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Brak konta?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Dołącz teraz</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Wypróbuj teraz</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Za krótkie</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Nieprawidłowe konto lub hasło</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Brak odpowiedzi sieci lub serwera</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Logowanie nie jest skonfigurowane w tej instalacji</translation>
    </message>
</context>
<context>
    <name>widgetEptz</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Przywróć domyślne</translation>
    </message>
</context>
<context>
    <name>widgetEptzPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>Po włączeniu korekcja trapezu zostanie wyłączona.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Kadrowanie</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Ręczne</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Kadruj wszystkich</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Kadruj mówiącego</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Własna wirtualna kamera ePTZ</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Odśwież miniatury</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>Kadrowanie AI wymaga modelu AI. Pobierz teraz plik modelu.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Wybierz serwer</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Serwer globalny</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Serwer w Chinach</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Pobierz teraz</translation>
    </message>
</context>
<context>
    <name>eptzItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>LAB_ETPZ_SCENE</source>
        <translation>Scena</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Brak</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Krok 1. Wybierz zastosowanie</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Krok 2. Wybierz źródło wideo</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Transmisja na żywo</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Rozmowa wideo</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferencja</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Przesyłaj do komputera</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Dalej</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Układ</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Źródło</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Brak</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Odśwież</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Wstecz</translation>
    </message>
</context>
</TS>
