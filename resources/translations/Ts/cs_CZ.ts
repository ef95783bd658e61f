<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Rozvržení</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Video</translation>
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
        <translation>Korekce lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Ostření</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Potlačení šumu</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Členství</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuální pozadí</translation>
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
        <translation>Nebylo zjištěno žádné zařízení</translation>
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
        <translation>Dnes už nepřipomínat</translation>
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
        <translation>Dnes už nepřipomínat</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Další řešení</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Další řešení</translation>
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
        <translation>Přetažení rámečku a videa</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Přetažení jen videa</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Režim okna</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformace</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Prohodit zdroje</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Snímek</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Potíže se síťovým připojením</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Zkontrolujte, zda síťové připojení a jeho nastavení fungují správně.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Potíže se serverem</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Server je momentálně zaneprázdněn. Zkuste to prosím později.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Přidat nový profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Název profilu</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Odstranit profil</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Opravdu chcete tento profil odstranit?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Zabezpečení a soukromí nejsou zapnuté</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Chcete-li používat Lumiscope 4, musíte zapnout zabezpečení a soukromí.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Vytížení {0} je příliš vysoké</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>Vytížení {0} na {1} může způsobit nestabilitu systému</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Jiné aplikace spotřebovávají příliš mnoho výkonu. Zavřete je a snižte tak zátěž.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Dnes už nepřipomínat</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Před použitím této klávesové zkratky dokončete nastavení korekce lichoběžníku.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Stiskněte</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>nebo klikněte pravým tlačítkem a ukončete režim okna</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Nastavení zdroje</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Změnit zdroj</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Přidat zdroj</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Odstranit zdroj</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>V aplikaci nastavte jako zdroj „Lumiscope“.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Kliknutím pravým tlačítkem vytvoříte nový zdroj.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Otevřít</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zavřít</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Nastavení zdroje</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Rozlišení webkamery</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Snímková frekvence (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Vyberte vstupní zdroj</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Obnovit</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nebylo zjištěno žádné zařízení</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Mobilní zařízení</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Další</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Čekání na připojení</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Krok 1: počítač</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>Toto okno [NEZAVÍREJTE] a [počkejte], až se telefon připojí. Po navázání spojení se okno zavře a obrazovka telefonu se zobrazí v Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Čekání na připojení…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Krok 2: telefon</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Stáhněte si APP Beamcast z Play/App Store (Android / iOS).</translation>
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
        <translation>2. Zapněte [Přenos do počítače], aby se telefon připojil k Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Stiskněte</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>nebo klikněte pravým tlačítkem myši a ukončete režim okna</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Složka pro snímky obrazovky</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Otočit a převrátit</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Otočit o 90° doleva</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Otočit o 90° doprava</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Převrátit vodorovně</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Převrátit svisle</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Nastavení zdroje</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Rozlišení webkamery</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Snímková frekvence (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Obecné</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Klávesové zkratky</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Nastavení</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Doplňte zadanou zkratku o znakovou klávesu.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Zadejte klávesovou zkratku.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Tato klávesová zkratka se již používá.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Tuto zkratku nelze použít, zadejte jinou.</translation>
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
        <translation>Pokyny ke korekci lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Krok 1. Přetáhněte čtverec na objekt, který chcete opravit.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Krok 2. Korekce lichoběžníku se provede po kliknutí na Hotovo.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zavřít</translation>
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
        <translation>Stahování</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Stahování…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Potíže se síťovým připojením</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Zkontrolujte, zda síťové připojení a jeho nastavení fungují správně.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Stahování</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Pro zvolenou oblast není nastaven žádný server pro stahování.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Zavřít</translation>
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
        <translation>Jas</translation>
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
        <translation>Odstín</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Ostrost</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Sytost</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Kompenzace protisvětla</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Expozice</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Zesílení</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gama</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Clona</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Vyvážení bílé</translation>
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
        <translation>Jas</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Kompenzace slabého světla</translation>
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
        <translation>Jas</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Potlačení blikání</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Vypnuto</translation>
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
        <translation>Otočit a převrátit</translation>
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
        <translation>Klávesové zkratky</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Následující funkce lze rychle spustit klávesami nebo tlačítky myši.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Postup nastavení:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Požadovanou funkci vyberete kliknutím na zaškrtávací políčko nebo její název.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Stiskněte klávesu, kterou chcete vybrané funkci přiřadit.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Původní nastavení obnovíte tlačítkem Zpět vpravo.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Klávesové zkratky v jiném softwaru nefungují.</translation>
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
        <translation>Jazyk</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Čína (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Česká republika / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Francie (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Německo (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Itálie (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japonsko (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Nizozemsko (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polsko (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Rusko (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Jižní Korea (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Španělsko (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Tchaj-wan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Thajsko (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Rozlišení sdíleného videa</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Vyberte rozlišení zobrazované v jiných video aplikacích.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Složka pro snímky obrazovky</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Změnit</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Vzhled</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Tmavý režim</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Světlý režim</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Technologie zobrazení obrazu</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD nebo NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>AI potlačení šumu mikrofonu</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Verze softwaru</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Program zlepšování uživatelského prostředí</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Souhlasím se sdílením anonymních údajů o používání, které pomohou vylepšit Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Prohlášení o ochraně osobních údajů</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Všechna práva vyhrazena.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Verze firmwaru</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Ostření</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Režim ostření</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Ruční ostření</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Automatické ostření</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Vzdálenost</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Znovu zaostřit</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Pevné ostření</translation>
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
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Vyhlazení</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Tón pleti</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Porovnat</translation>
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
        <translation>Korekce lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Po zapnutí se ePTZ vypne.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Automatická korekce lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Svisle</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Vodorovně</translation>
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
        <translation>Korekce lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Obnovit</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Po zapnutí se ePTZ vypne.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Režim korekce</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Ručně</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>Objekt je rozpoznán automaticky.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Objekt rozpoznán.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Objekt nelze rozpoznat. Upravte kameru a obnovte.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Přetáhněte rámeček na objekt, který chcete kalibrovat.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Upravit</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Poměr stran</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Výchozí</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Dokument (na výšku)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Dokument (na šířku)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Vlastní</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Vodorovně</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Svisle</translation>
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
        <translation>Rozvržení</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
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
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Kopírovat profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Odstranit profil</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Živý přenos</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videohovor</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenční hovor</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Přenos do počítače</translation>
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
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Základní</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Pokročilé</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Potlačení šumu</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Úroveň potlačení šumu</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Nízká</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Střední</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Vysoká</translation>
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
        <translation>Proměňte se okamžitě v postavičku. Stáhněte si soubor s efekty hned teď.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Efekty obličeje potřebují model obličejových bodů, který v tomto počítači není nainstalován. Nainstalujte balíček libdlib-data a poté tento panel otevřete znovu.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Vyberte server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globální server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server v Číně</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Stáhnout</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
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
        <translation>Přepnout na scénu 1 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Přepnout na scénu 2 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Přepnout na scénu 3 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Přepnout na scénu 4 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Přepnout na scénu 5 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Přepnout na scénu 6 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Přepnout na scénu 7 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Přepnout na scénu 8 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Přepnout na scénu 9 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Přepnout na scénu 10 virtuální kamery ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Zapnout/vypnout AI potlačení šumu</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Zapnout/vypnout obrazový filtr</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Zapnout/vypnout obrazový efekt</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Zapnout/vypnout ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Zapnout/vypnout korekci lichoběžníku</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Zapnout/vypnout automatické ostření</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuální pozadí</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Vítá vás Virtuální pozadí</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Vyžaduje model, který odděluje osoby od pozadí, ve složce models v prostředcích Lumiscope. Přeinstalujte Lumiscope nebo model stáhněte do této složky a klikněte na Obnovit.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Model nelze načíst. Ověřte, že je soubor úplný a čitelný.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Stáhnout</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Zjišťování…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Obnovit</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Aby bylo pozadí průhledné, zapněte formát ARGB v softwaru třetí strany.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Pozadí</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Soubor</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Průhlednost</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Rozmazání</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Soubor</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Vybrat</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Rozmazání</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Úroveň</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Zvířata</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Roztomilé</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Ostatní</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Stydlín</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Kočka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Králík</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Vousáč</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Maska</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Myš</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Mašle</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Démon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Černá kočka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Velká hlava</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Klobouk</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Prasátko</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Dýmka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Upír</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Vzteklík</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Štěně</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Koruna</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Věneček</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Členství</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Jméno</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Účet</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Odhlásit</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Přihlásit</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Přihlášení k členství Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Členové si ponechají nastavení a nejnovější efekty dostanou jako první.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Účet</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Zadejte e-mail</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Chybný formát</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Heslo</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Zapomněli jste heslo?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Alespoň 6 znaků</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Zůstat přihlášen</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Nebo se přihlaste přes</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Ještě nejste členem?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Připojit se</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Vyzkoušet</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Příliš krátké</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Neplatný účet nebo heslo</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Síť nebo server neodpovídá</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Přihlášení není v této instalaci nastaveno</translation>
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
        <translation>Obnovit výchozí</translation>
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
        <translation>Zapnout</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>Po zapnutí se korekce lichoběžníku vypne.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Kompozice záběru</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Ručně</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Zabrat všechny</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Zabrat mluvčího</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Vlastní virtuální kamera ePTZ</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Obnovit náhledy</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>AI kompozice potřebuje AI model. Stáhněte si soubor modelu hned teď.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Vyberte server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globální server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server v Číně</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Stáhnout</translation>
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
        <translation>Scéna</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Žádná</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Krok 1. Vyberte použití</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Krok 2. Vyberte zdroj videa</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Živý přenos</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videohovor</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenční hovor</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Přenos do počítače</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Další</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Rozvržení</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Zdroj</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Žádná</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Obnovit</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Zpět</translation>
    </message>
</context>
</TS>
