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
</TS>
