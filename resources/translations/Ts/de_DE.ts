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
        <translation>Filters</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Keystone Correction</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Noise reduction</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Membership</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtual Background</translation>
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
        <translation>No device detected</translation>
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
        <translation>No more reminders today</translation>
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
        <translation>No more reminders today</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Other solutions</translation>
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
</TS>
