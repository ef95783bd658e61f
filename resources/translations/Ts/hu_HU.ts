<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hu_HU">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Elrendezés</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Videó</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Szűrők</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Effektek</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Trapézkorrekció</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Fókusz</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Zajcsökkentés</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Tagság</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Beállítások</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuális háttér</translation>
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
        <translation>Nem található eszköz</translation>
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
        <translation>Ma ne emlékeztessen újra</translation>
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
        <translation>Ma ne emlékeztessen újra</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Egyéb megoldások</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Egyéb megoldások</translation>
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
        <translation>Keret és videó húzása</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Csak a videó húzása</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Ablakmód</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Átalakítás</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Forráscsere</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Rögzítés</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Hálózati kapcsolati hiba</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Ellenőrizze, hogy a hálózati kapcsolat és a beállításai megfelelően működnek-e.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Bezárás</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Kiszolgálóhiba</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>A kiszolgáló jelenleg foglalt, próbálja újra később.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Új profil hozzáadása</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Profil neve</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Átnevezés</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profil törlése</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Biztosan törli ezt a profilt?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>A biztonság és adatvédelem nincs bekapcsolva</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>A Lumiscope 4 használatához be kell kapcsolni a biztonságot és az adatvédelmet.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Beállítások</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Túl magas a(z) {0} terhelése</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>A(z) {0} {1} terhelése instabillá teheti a rendszert</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Más alkalmazások túl sok erőforrást használnak; zárja be őket a terhelés csökkentéséhez.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Ma ne emlékeztessen újra</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>A gyorsbillentyű használata előtt fejezze be a trapézkorrekció beállítását.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Nyomja meg az</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>billentyűt, vagy kattintson jobb gombbal az ablakmód elhagyásához</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Forrás beállításai</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Forrás módosítása</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Forrás hozzáadása</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Forrás törlése</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Az alkalmazásban válassza forrásként a „Lumiscope” lehetőséget.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Új forrás létrehozásához kattintson a jobb gombbal.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Megnyitás</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Bezárás</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Forrás beállításai</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webkamera felbontása</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Képkockasebesség (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Bemeneti forrás kiválasztása</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Kész</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nem található eszköz</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Mobileszköz</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Tovább</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Várakozás a kapcsolatra</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>1. lépés: számítógép</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[NE zárja be] ezt az ablakot, és [várjon], amíg a telefon csatlakozik. A kapcsolat létrejötte után az ablak bezárul, és a telefon képernyője megjelenik a Lumiscope-ban.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Várakozás a kapcsolatra…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>2. lépés: telefon</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Töltse le a Beamcast APP-ot a Play/App Store-ból (Android / iOS).</translation>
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
        <translation>2. Kapcsolja be a [Küldés számítógépre] funkciót, hogy a telefon csatlakozzon a Lumiscope-hoz.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Nyomja meg az</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>billentyűt, vagy kattintson a jobb egérgombbal az ablakmód elhagyásához</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Képernyőképek mappája</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Forgatás és tükrözés</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Forgatás balra 90°-kal</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Forgatás jobbra 90°-kal</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Vízszintes tükrözés</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Függőleges tükrözés</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Forrás beállításai</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webkamera felbontása</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Képkockasebesség (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Általános</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Gyorsbillentyűk</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Kész</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Beállítások</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Egészítse ki a megadott gyorsbillentyűt egy karakterbillentyűvel.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Adjon meg egy gyorsbillentyűt.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Ez a gyorsbillentyű már foglalt.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Ez a gyorsbillentyű nem használható, adjon meg egy másikat.</translation>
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
        <translation>A trapézkorrekció útmutatója</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>1. lépés: Húzza a négyzetet a javítandó tárgyra.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>2. lépés: A trapézkorrekció a Kész gombra kattintás után történik meg.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Bezárás</translation>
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
        <translation>Letöltés</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Letöltés…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Mégse</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Hálózati kapcsolati hiba</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Ellenőrizze, hogy a hálózati kapcsolat és a beállításai megfelelően működnek-e.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Letöltés</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>A kiválasztott régióhoz nincs letöltési kiszolgáló beállítva.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Bezárás</translation>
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
        <translation>Fényerő</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Kontraszt</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Színárnyalat</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Élesség</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Telítettség</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Ellenfény-kompenzáció</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Expozíció</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Erősítés</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Rekesz</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Fehéregyensúly</translation>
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
        <translation>Fényerő</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Szín</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Gyenge fény kompenzálása</translation>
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
        <translation>Fényerő</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Villódzásgátlás</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Ki</translation>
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
        <translation>Forgatás és tükrözés</translation>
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
        <translation>Gyorsbillentyűk</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Az alábbi funkciók gyorsan elérhetők a billentyűzettel vagy az egérgombokkal.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>A beállítás lépései:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Kattintson a jelölőnégyzetre vagy a funkció nevére a kívánt funkció kiválasztásához.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Nyomja meg a kiválasztott funkcióhoz rendelni kívánt billentyűt.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Az eredeti beállításhoz a jobb oldali Visszavonás gombbal térhet vissza.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>A gyorsbillentyűk más szoftverekben nem működnek.</translation>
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
        <translation>Nyelv</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Kína (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Csehország (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Franciaország (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Németország (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Olaszország (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japán (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Hollandia (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Lengyelország (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Oroszország (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Dél-Korea (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Spanyolország (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Tajvan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Thaiföld (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Videómegosztás felbontása</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Válassza ki a más videóalkalmazásokban megjelenő felbontást.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Képernyőképek mappája</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Módosítás</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Megjelenés</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Sötét mód</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Világos mód</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Képmegjelenítési technológia</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD vagy NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>Mikrofon MI-zajcsökkentése</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Szoftververzió</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Felhasználói élmény javítása program</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Hozzájárulok névtelen használati adatok megosztásához a Lumiscope fejlesztése érdekében.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Adatvédelmi nyilatkozat</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Minden jog fenntartva.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatikus</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Firmware-verzió</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Fókusz</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Fókuszmód</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Kézi fókusz</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Autofókusz</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Gyújtótávolság</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Újrafókuszálás</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fix fókusz</translation>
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
        <translation>Szűrők</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Simítás</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Bőrtónus</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Összevetés</translation>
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
        <translation>Trapézkorrekció</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Bekapcsolás után az ePTZ kikapcsol.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Automatikus trapézkorrekció</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Függőleges</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Vízszintes</translation>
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
        <translation>Trapézkorrekció</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>Bekapcsolás után az ePTZ kikapcsol.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Korrekciós mód</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatikus</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Kézi</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>A tárgy felismerése automatikus.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Tárgy felismerve.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>A tárgy nem ismerhető fel. Állítsa be a kamerát, és frissítsen.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Húzza a keretet a kalibrálandó tárgyra.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Szerkesztés</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Kész</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Képarány</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Alapértelmezett</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Dokumentum (álló)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Dokumentum (fekvő)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Egyéni</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Vízszintes</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Függőleges</translation>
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
        <translation>Elrendezés</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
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
        <translation>Átnevezés</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Profil másolása</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Profil törlése</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Élő közvetítés</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videohívás</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenciahívás</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Küldés számítógépre</translation>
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
        <translation>Videó</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Alap</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Speciális</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Zajcsökkentés</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Zajcsökkentés szintje</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Alacsony</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Közepes</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Magas</translation>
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
        <translation>Effektek</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Változzon át egy szereplővé egy pillanat alatt. Töltse le most az effektfájlt.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Az arceffektusokhoz szükség van az arcpontmodellre, amely nincs telepítve ezen a számítógépen. Telepítse a libdlib-data csomagot, majd nyissa meg újra ezt a panelt.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Kiszolgáló kiválasztása</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globális</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Kínai</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Letöltés most</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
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
        <translation>Váltás az ePTZ virtuális kamera 1. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Váltás az ePTZ virtuális kamera 2. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Váltás az ePTZ virtuális kamera 3. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Váltás az ePTZ virtuális kamera 4. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Váltás az ePTZ virtuális kamera 5. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Váltás az ePTZ virtuális kamera 6. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Váltás az ePTZ virtuális kamera 7. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Váltás az ePTZ virtuális kamera 8. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Váltás az ePTZ virtuális kamera 9. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Váltás az ePTZ virtuális kamera 10. jelenetére</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>MI-zajcsökkentés be/ki</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Képszűrő be/ki</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Képeffektus be/ki</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>ePTZ be/ki</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Trapézkorrekció be/ki</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Autofókusz be/ki</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtuális háttér</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Alapértékek visszaállítása</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Üdvözli a Virtuális háttér</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Szükséges hozzá a személyeket a háttértől elválasztó modell a Lumiscope erőforrásainak models mappájában. Telepítse újra a Lumiscope-ot, vagy töltse le a modellt ebbe a mappába, majd kattintson a Frissítés gombra.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>A modell nem olvasható. Ellenőrizze, hogy a fájl teljes és olvasható-e.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Letöltés</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Felismerés…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>A háttér átlátszóvá tételéhez kapcsolja be az ARGB formátumot a külső szoftverben.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Háttér</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Fájl</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Átlátszóság</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Szín</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Elmosás</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Fájl</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Kiválasztás</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Szín</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Elmosás</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Szint</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Állatok</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Aranyos</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Egyéb</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Félénk</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Macska</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Nyuszi</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Szakállas</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Maszk</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Egér</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Masni</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Démon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Fekete macska</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Nagyfejű</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Kalap</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Malacka</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Pipa</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vámpír</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Mérges</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Kiskutya</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Korona</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Koszorú</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Tagság</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Név</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Fiók</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Kijelentkezés</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Bejelentkezés</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Bejelentkezés a Tessaline-tagságba</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>A tagok megőrzik beállításaikat, és elsőként kapják meg a legújabb effekteket.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Fiók</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>E-mail-cím megadása</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Hibás formátum</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Jelszó</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Elfelejtette a jelszót?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Legalább 6 karakter</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Maradjak bejelentkezve</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Vagy bejelentkezés ezzel:</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Még nem tag?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Csatlakozás</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Kipróbálás</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Túl rövid</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Érvénytelen fiók vagy jelszó</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>A hálózat vagy a kiszolgáló nem válaszol</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>A bejelentkezés nincs beállítva ebben a telepítésben</translation>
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
        <translation>Alapértékek visszaállítása</translation>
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
        <translation>Bekapcsolás</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>Bekapcsolás után a trapézkorrekció kikapcsol.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Képkivágás</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Kézi</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Mindenki a képben</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>A beszélő a képben</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Egyéni ePTZ virtuális kamera</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Bélyegképek frissítése</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>Az MI-képkivágáshoz MI-modell kell. Töltse le most a modellfájlt.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Kiszolgáló kiválasztása</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Globális</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Kínai</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Letöltés most</translation>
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
        <translation>Jelenet</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Nincs</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>1. lépés: Mire használja?</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>2. lépés: Videóforrás</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Élő közvetítés</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videohívás</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Konferenciahívás</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Küldés számítógépre</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Tovább</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Elrendezés</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Forrás</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Nincs</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Kész</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Frissítés</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Vissza</translation>
    </message>
</context>
</TS>
