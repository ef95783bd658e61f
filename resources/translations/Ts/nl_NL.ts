<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Indeling</translation>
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
        <translation>Effecten</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Trapeziumcorrectie</translation>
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
        <translation>Ruisonderdrukking</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profiel</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Lidmaatschap</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Instellingen</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuele achtergrond</translation>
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
        <translation>Geen apparaat gevonden</translation>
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
        <translation>Vandaag niet meer herinneren</translation>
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
        <translation>Vandaag niet meer herinneren</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Andere oplossingen</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Andere oplossingen</translation>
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
        <translation>Kader en video slepen</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Alleen video slepen</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Venstermodus</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformeren</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Bronnen wisselen</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Opname</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Probleem met netwerkverbinding</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Controleer of de netwerkverbinding en de instellingen goed werken.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Sluiten</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Serverprobleem</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>De server is momenteel bezet. Probeer het later opnieuw.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Nieuw profiel toevoegen</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Profielnaam</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Naam wijzigen</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profiel verwijderen</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Weet u zeker dat u dit profiel wilt verwijderen?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Beveiliging en privacy niet ingeschakeld</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Beveiliging en privacy moeten zijn ingeschakeld om Lumiscope 4 te gebruiken.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Instellingen</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>{0}-gebruik is te hoog</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} op {1} kan het systeem instabiel maken</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Andere toepassingen gebruiken te veel capaciteit; sluit ze om het verbruik te verlagen.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Vandaag niet meer herinneren</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Voltooi eerst de instelling van de trapeziumcorrectie voordat u deze sneltoets gebruikt.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Druk op</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>of klik rechts om de venstermodus te verlaten</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Broninstellingen</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Bron wijzigen</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Bron toevoegen</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Bron verwijderen</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Kies in de toepassing "Lumiscope" als bron.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Klik rechts om een nieuwe bron te maken.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Openen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Sluiten</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Broninstellingen</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcamresolutie</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Beeldsnelheid (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Invoerbron selecteren</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Gereed</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Geen apparaat gevonden</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Mobiel apparaat</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Volgende</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Wachten op verbinding</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Stap 1: pc</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>Sluit dit venster [NIET] en [wacht] tot de telefoon verbinding maakt. Zodra de verbinding tot stand is gebracht, sluit het venster en verschijnt het scherm van de telefoon in Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Wachten op verbinding…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Stap 2: telefoon</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Download de Beamcast APP uit de Play/App Store (Android / iOS).</translation>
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
        <translation>2. Schakel [Casten naar computer] in zodat de telefoon verbinding maakt met Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Druk op</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>of klik met de rechtermuisknop om de venstermodus te verlaten</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Map voor schermafbeeldingen</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Draaien en spiegelen</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>90° naar links draaien</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>90° naar rechts draaien</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Horizontaal spiegelen</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Verticaal spiegelen</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Broninstellingen</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcamresolutie</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Beeldsnelheid (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Algemeen</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Sneltoetsen</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gereed</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Instellingen</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Voeg een tekentoets toe aan de ingevoerde sneltoets.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Voer een sneltoets in.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Deze sneltoets is al in gebruik.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Deze sneltoets kan niet worden gebruikt. Voer een andere in.</translation>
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
        <translation>Instructies voor trapeziumcorrectie</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Stap 1. Sleep het vierkant naar het object dat u wilt corrigeren.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Stap 2. De trapeziumcorrectie wordt uitgevoerd zodra u op Gereed klikt.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Sluiten</translation>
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
        <translation>Downloaden</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Downloaden…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Probleem met netwerkverbinding</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Controleer of de netwerkverbinding en de instellingen goed werken.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Downloaden</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Er is geen downloadserver ingesteld voor de gekozen regio.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Sluiten</translation>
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
        <translation>Helderheid</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Scherpte</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Verzadiging</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Tegenlichtcompensatie</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Belichting</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Versterking</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Diafragma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Witbalans</translation>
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
        <translation>Helderheid</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Kleur</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Compensatie bij weinig licht</translation>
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
        <translation>Helderheid</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Antiflikkering</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Uit</translation>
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
        <translation>Draaien en spiegelen</translation>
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
        <translation>Sneltoetsen</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>De volgende functies kunt u snel uitvoeren met toetsen van het toetsenbord of de muis.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Instelstappen:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Klik op het selectievakje of de functienaam om de gewenste functie te kiezen.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Druk op de toets die u aan de gekozen functie wilt toewijzen.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Klik rechts op de knop Ongedaan maken om terug te gaan naar de oorspronkelijke instelling.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Sneltoetsen werken niet in andere software.</translation>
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
        <translation>Taal</translation>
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
        <translation>Tsjechië (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Frankrijk (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Duitsland (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italië (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japan (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Nederland / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polen (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Rusland (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Zuid-Korea (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Spanje (España) / Español</translation>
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
        <translation>Resolutie voor video delen</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Kies de resolutie die in andere videotoepassingen wordt weergegeven.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Map voor schermafbeeldingen</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Wijzigen</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Weergave</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Donkere modus</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Lichte modus</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Beeldweergavetechniek</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD of NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>AI-ruisonderdrukking microfoon</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Softwareversie</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programma voor gebruikerservaring</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Ik ga akkoord met het delen van anonieme gebruiksgegevens om Lumiscope te helpen verbeteren.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Privacyverklaring</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Alle rechten voorbehouden.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Firmwareversie</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Focusmodus</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Handmatig</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Focusafstand</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Opnieuw focussen</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Vast</translation>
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
        <translation>Filters</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Gladmaken</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Huidtint</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Vergelijken</translation>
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
        <translation>Trapeziumcorrectie</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ wordt uitgeschakeld na het inschakelen.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Automatische trapeziumcorrectie</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Verticaal</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Horizontaal</translation>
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
        <translation>Trapeziumcorrectie</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ wordt uitgeschakeld na het inschakelen.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Correctiemodus</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Handmatig</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>Het object wordt automatisch herkend.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Object herkend.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Object niet herkend. Richt de camera opnieuw en vernieuw.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Sleep het kader naar het object dat u wilt kalibreren.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Bewerken</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gereed</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Beeldverhouding</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Standaard</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Document (staand)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Document (liggend)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Aangepast</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Horizontaal</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Verticaal</translation>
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
        <translation>Indeling</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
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
        <translation>Naam wijzigen</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Profiel kopiëren</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profiel verwijderen</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Livestream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videogesprek</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Vergadering</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Casten naar computer</translation>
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
        <translation>Profiel</translation>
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
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Basis</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Geavanceerd</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Ruisonderdrukking</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Niveau ruisonderdrukking</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Laag</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Gemiddeld</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Hoog</translation>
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
        <translation>Effecten</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Verander in een handomdraai in een personage. Download nu het effectbestand.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Gezichtseffecten hebben het model van gezichtspunten nodig, dat niet op deze computer is geïnstalleerd. Installeer het pakket libdlib-data en open dit paneel daarna opnieuw.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Server kiezen</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Wereldwijd</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Nu downloaden</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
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
        <translation>Naar scène 1 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Naar scène 2 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Naar scène 3 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Naar scène 4 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Naar scène 5 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Naar scène 6 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Naar scène 7 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Naar scène 8 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Naar scène 9 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Naar scène 10 van de virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>AI-ruisonderdrukking aan/uit</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Beeldfilter aan/uit</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Beeldeffect aan/uit</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>ePTZ aan/uit</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Trapeziumcorrectie aan/uit</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Autofocus aan/uit</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuele achtergrond</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Standaard herstellen</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Welkom bij Virtuele achtergrond</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Vereist het model dat personen van de achtergrond scheidt, in de map models van de bronnen van Lumiscope. Installeer Lumiscope opnieuw of download het model naar die map en klik daarna op Vernieuwen.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Het model kan niet worden gelezen. Controleer of het bestand volledig en leesbaar is.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Downloaden</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Detecteren…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Schakel het ARGB-formaat in de software van derden in om de achtergrond transparant te maken.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Achtergrond</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparantie</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Kleur</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Vervagen</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Bestand</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Kiezen</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Kleur</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Vervagen</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Niveau</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Dieren</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Schattig</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Overig</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Verlegen</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Kat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Konijn</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Bebaard</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Masker</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Muis</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Strik</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Zwarte kat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Groot hoofd</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Hoed</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Biggetje</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Pijp</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vampier</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Boos</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Puppy</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Kroon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Krans</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Lidmaatschap</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Naam</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Afmelden</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Aanmelden</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Aanmelden bij Tessaline-lidmaatschap</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Leden behouden hun instellingen en krijgen de nieuwste effecten als eerste.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>E-mailadres invoeren</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Onjuiste indeling</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Wachtwoord</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Wachtwoord vergeten?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Minimaal 6 tekens</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Aangemeld blijven</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Of aanmelden met</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Nog geen lid?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Nu lid worden</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Nu uitproberen</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Niet lang genoeg</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Ongeldig account of wachtwoord</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Geen reactie van netwerk of server</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Aanmelden is in deze installatie niet ingesteld</translation>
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
        <translation>Standaard herstellen</translation>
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
        <translation>Inschakelen</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>De trapeziumcorrectie wordt uitgeschakeld na het inschakelen.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Kadrering</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Handmatig</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Iedereen in beeld</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Spreker in beeld</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Aangepaste virtuele ePTZ-camera</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Miniaturen vernieuwen</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>AI-kadrering heeft het AI-model nodig. Download nu het modelbestand.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Server kiezen</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Wereldwijd</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Nu downloaden</translation>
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
        <translation>Scène</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Geen</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Stap 1. Gebruik kiezen</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Stap 2. Videobron kiezen</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Livestream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videogesprek</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Vergadering</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Casten naar computer</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Volgende</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Indeling</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Bron</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Geen</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Gereed</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Vernieuwen</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Terug</translation>
    </message>
</context>
</TS>
