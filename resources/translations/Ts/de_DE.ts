<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Effekte</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Trapezkorrektur</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Rauschunterdrückung</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Mitgliedschaft</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtueller Hintergrund</translation>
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
        <translation>Kein Gerät erkannt</translation>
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
        <translation>Heute nicht mehr erinnern</translation>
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
        <translation>Heute nicht mehr erinnern</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Weitere Lösungen</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Weitere Lösungen</translation>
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
        <translation>Rahmen und Video ziehen</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Nur Video ziehen</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Fenstermodus</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformieren</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Quellen tauschen</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Störung der Netzwerkverbindung</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Prüfen Sie, ob die Netzwerkverbindung und die Einstellungen richtig funktionieren.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Serverstörung</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Der Server ist zurzeit ausgelastet, bitte versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Neues Profil hinzufügen</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Profilname</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Möchten Sie dieses Profil wirklich löschen?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Sicherheit und Datenschutz nicht aktiviert</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Sicherheit und Datenschutz müssen eingeschaltet sein, um Lumiscope 4 zu verwenden.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>{0}-Auslastung ist zu hoch</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} mit {1} ausgelastet kann das System instabil machen</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Andere Anwendungen verbrauchen zu viel Leistung; schließen Sie sie, um den Verbrauch zu senken.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Heute nicht mehr erinnern</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Schließen Sie die Trapezkorrektur ab, bevor Sie dieses Tastenkürzel verwenden.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Drücken Sie</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>oder klicken Sie rechts, um den Fenstermodus zu verlassen</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Quelleneinstellungen</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Quelle wechseln</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Quelle hinzufügen</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Quelle löschen</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Wählen Sie in der Anwendung „Lumiscope“ als Quelle.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Rechtsklick, um eine neue Quelle zu erstellen.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Quelleneinstellungen</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcam-Auflösung</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Bildrate (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Eingangsquelle auswählen</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Kein Gerät erkannt</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Mobilgerät</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Warten auf Verbindung</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Schritt 1: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>Dieses Fenster [NICHT schließen] und [warten], bis sich das Telefon verbindet. Sobald die Verbindung besteht, schließt sich das Fenster und der Bildschirm des Telefons erscheint in Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Warten auf Verbindung…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Schritt 2: Telefon</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Laden Sie die Beamcast APP aus dem Play/App Store (Android / iOS) herunter.</translation>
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
        <translation>2. Aktivieren Sie [Auf Computer übertragen], damit sich das Telefon mit Lumiscope verbindet.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Drücken Sie</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>oder klicken Sie mit der rechten Maustaste, um den Fenstermodus zu verlassen</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Speicherort der Bildschirmfotos</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Drehen und Spiegeln</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>90° nach links drehen</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>90° nach rechts drehen</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Horizontal spiegeln</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Vertikal spiegeln</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Quelleneinstellungen</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcam-Auflösung</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Bildrate (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Einstellungen</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Ergänzen Sie das eingegebene Tastenkürzel um eine Zeichentaste.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Geben Sie ein Tastenkürzel ein.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Dieses Tastenkürzel wird bereits verwendet.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Dieses Tastenkürzel kann nicht verwendet werden. Bitte geben Sie ein anderes ein.</translation>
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
        <translation>Anleitung zur Trapezkorrektur</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Schritt 1. Ziehen Sie das Quadrat auf das Objekt, das Sie korrigieren möchten.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Schritt 2. Die Trapezkorrektur wird ausgeführt, sobald Sie auf „Fertig“ klicken.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Schließen</translation>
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
        <translation>Wird heruntergeladen</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Wird heruntergeladen…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Störung der Netzwerkverbindung</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Prüfen Sie, ob die Netzwerkverbindung und die Einstellungen richtig funktionieren.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Wird heruntergeladen</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Für die gewählte Region ist kein Download-Server eingerichtet.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Schließen</translation>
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
        <translation>Helligkeit</translation>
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
        <translation>Farbton</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Gegenlichtkompensation</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Blende</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Weißabgleich</translation>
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
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Farbe aktivieren</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Schwachlichtkompensation</translation>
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
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Flimmerunterdrückung</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Schließen</translation>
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
        <translation>Drehen und Spiegeln</translation>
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
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Die folgenden Funktionen lassen sich schnell über Tastatur- oder Maustasten ausführen.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Schritte zur Einrichtung:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Klicken Sie auf das Kontrollkästchen oder den Funktionsnamen, um die gewünschte Funktion auszuwählen.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Drücken Sie die Taste, die Sie der ausgewählten Funktion zuweisen möchten.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Um zur ursprünglichen Einstellung zurückzukehren, klicken Sie rechts auf die Schaltfläche „Rückgängig“.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Tastenkürzel werden in anderer Software nicht unterstützt.</translation>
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
        <translation>Sprache</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>China (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Tschechien (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Frankreich (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Deutschland / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italien (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japan (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Niederlande (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polen (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Russland (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Südkorea (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Spanien (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Taiwan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Thailand (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Auflösung der Videofreigabe</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Wählen Sie die Auflösung, die in anderen Videoanwendungen angezeigt wird.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Speicherort der Bildschirmfotos</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Dunkler Modus</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Heller Modus</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Technik der Bildanzeige</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD oder NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>KI-Rauschunterdrückung für das Mikrofon</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Softwareversion</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programm zur Verbesserung der Benutzerfreundlichkeit</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Ich stimme zu, anonyme Nutzungsdaten zu teilen, um Lumiscope zu verbessern.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Firmwareversion</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Fokusmodus</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Manueller Fokus</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Autofokus</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Brennweite</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Neu fokussieren</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fixfokus</translation>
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
        <translation>Filter</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Hautton</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Vergleichen</translation>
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
        <translation>Trapezkorrektur</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ wird nach dem Einschalten deaktiviert.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Automatische Trapezkorrektur</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Horizontal</translation>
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
        <translation>Trapezkorrektur</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ wird nach dem Einschalten deaktiviert.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Korrekturmodus</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>Das Objekt wird automatisch erkannt.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Objekt erkannt.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Das Objekt wurde nicht erkannt. Richten Sie die Kamera neu aus und aktualisieren Sie.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Ziehen Sie den Rahmen auf das Objekt, das Sie kalibrieren möchten.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Dokument (Hochformat)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Dokument (Querformat)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Vertikal</translation>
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
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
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
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Profil kopieren</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Livestream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videoanruf</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenzanruf</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Auf Computer übertragen</translation>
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
        <translation>Video</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Basis</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Erweitert</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Rauschunterdrückung</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Stärke der Rauschunterdrückung</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Hoch</translation>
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
        <translation>Effekte</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Verwandeln Sie sich im Handumdrehen in eine Figur. Laden Sie jetzt die Effektdatei herunter.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Gesichtseffekte benötigen das Modell der Gesichtsmerkmale, das auf diesem Computer nicht installiert ist. Installieren Sie das Paket libdlib-data und öffnen Sie diesen Bereich dann erneut.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Server auswählen</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globaler Server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server in China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Jetzt herunterladen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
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
        <translation>Zu Szene 1 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Zu Szene 2 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Zu Szene 3 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Zu Szene 4 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Zu Szene 5 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Zu Szene 6 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Zu Szene 7 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Zu Szene 8 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Zu Szene 9 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Zu Szene 10 der virtuellen ePTZ-Kamera wechseln</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>KI-Rauschunterdrückung ein-/ausschalten</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Bildfilter ein-/ausschalten</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Bildeffekt ein-/ausschalten</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>ePTZ ein-/ausschalten</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Trapezkorrektur ein-/ausschalten</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Autofokus ein-/ausschalten</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtueller Hintergrund</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Willkommen beim virtuellen Hintergrund</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Benötigt das Modell, das Personen vom Hintergrund trennt, im Ordner „models“ der Ressourcen von Lumiscope. Installieren Sie Lumiscope neu oder laden Sie das Modell in diesen Ordner herunter und klicken Sie dann auf Aktualisieren.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Das Modell kann nicht gelesen werden. Stellen Sie sicher, dass die Datei vollständig und lesbar ist.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Wird erkannt…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Damit der Hintergrund transparent wird, müssen Sie in der Software des Drittanbieters das ARGB-Format aktivieren.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Hintergrund</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparenz</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Stärke</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Tiere</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Niedlich</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Sonstige</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Schüchtern</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Katze</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Hase</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Bärtig</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Maus</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Schleife</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Dämon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Schwarze Katze</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Großer Kopf</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Hut</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Schweinchen</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Pfeife</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vampir</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Wütend</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Welpe</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Krone</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Kranz</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Mitgliedschaft</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Bei der Tessaline-Mitgliedschaft anmelden</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Mitglieder behalten ihre Einstellungen und erhalten die neuesten Effekte zuerst.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Falsches Format</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Passwort vergessen?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Mindestens 6 Zeichen</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Angemeldet bleiben</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Oder anmelden mit</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Noch kein Mitglied?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Jetzt beitreten</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Jetzt ausprobieren</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Nicht lang genug</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Ungültiges Konto oder Passwort</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Keine Antwort von Netzwerk oder Server</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Die Anmeldung ist in dieser Installation nicht eingerichtet</translation>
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
        <translation>Standard wiederherstellen</translation>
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
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>Die Trapezkorrektur wird nach dem Einschalten deaktiviert.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Bildausschnitt</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>An alle Personen anpassen</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>An die sprechende Person anpassen</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Benutzerdefinierte virtuelle ePTZ-Kamera</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Vorschau aktualisieren</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>Die KI-Bildausschnitte benötigen das KI-Modell. Laden Sie die Modelldatei jetzt herunter.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Server auswählen</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globaler Server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server in China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Jetzt herunterladen</translation>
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
        <translation>Szene</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Keine</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Schritt 1. Verwendung wählen</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Schritt 2. Videoquelle wählen</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Livestream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videoanruf</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenzanruf</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Auf Computer übertragen</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Zurück</translation>
    </message>
</context>
</TS>
