<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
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
        <translation>Filtri</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Effetti</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Correzione trapezoidale</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Messa a fuoco</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Riduzione del rumore</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profilo</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Abbonamento</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Sfondo virtuale</translation>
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
        <translation>Nessun dispositivo rilevato</translation>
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
        <translation>Non ricordarmelo più oggi</translation>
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
        <translation>Non ricordarmelo più oggi</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Altre soluzioni</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Altre soluzioni</translation>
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
        <translation>Trascina cornice e video</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Trascina solo il video</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Modalità finestra</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Trasforma</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Scambia sorgenti</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Cattura</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problema di connessione di rete</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Verifica che la connessione di rete e le relative impostazioni funzionino correttamente.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Problema del server</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Il server è momentaneamente occupato, riprova più tardi.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Aggiungi profilo</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Nome del profilo</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Rinomina</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Elimina profilo</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Vuoi davvero eliminare questo profilo?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Sicurezza e privacy non attivate</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Per usare Lumiscope 4 è necessario attivare sicurezza e privacy.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Utilizzo {0} troppo elevato</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} al {1} può rendere instabile il sistema</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Altre applicazioni consumano troppe risorse: chiudile per ridurre il consumo.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Non ricordarmelo più oggi</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Completa la configurazione della correzione trapezoidale prima di usare questa scorciatoia.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Premi</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>o fai clic destro per uscire dalla modalità finestra</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Impostazioni sorgente</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Cambia sorgente</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Aggiungi sorgente</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Elimina sorgente</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Imposta «Lumiscope» come sorgente nell'applicazione.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Fai clic destro per creare una nuova sorgente.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Impostazioni sorgente</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Risoluzione webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Frequenza fotogrammi (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Seleziona sorgente di ingresso</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nessun dispositivo rilevato</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Fotocamera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Dispositivo mobile</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Avanti</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>In attesa di connessione</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Passo 1: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[NON chiudere] questa finestra e [attendi] che il telefono si connetta. Una volta stabilita la connessione, la finestra si chiuderà e lo schermo del telefono apparirà in Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>In attesa di connessione…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Passo 2: Telefono</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Scarica l'APP Beamcast da Play/App Store (Android / iOS).</translation>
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
        <translation>2. Attiva [Trasmetti al computer] per connettere il telefono a Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Premi</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>o fai clic con il tasto destro per uscire dalla modalità finestra</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Cartella degli screenshot</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Ruota e capovolgi</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Ruota a sinistra di 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Ruota a destra di 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Capovolgi in orizzontale</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Capovolgi in verticale</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Impostazioni sorgente</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Risoluzione webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Frequenza fotogrammi (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Scorciatoie</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Impostazioni</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Aggiungi un tasto carattere alla scorciatoia inserita.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Inserisci una scorciatoia.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Questa scorciatoia è già in uso.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Scorciatoia non utilizzabile, inseriscine un'altra.</translation>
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
        <translation>Istruzioni per la correzione trapezoidale</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Passo 1. Trascina il quadrato sull'oggetto da correggere.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Passo 2. La correzione trapezoidale verrà applicata dopo aver fatto clic su Fine.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Chiudi</translation>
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
        <translation>Download in corso</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Download in corso…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problema di connessione di rete</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Verifica che la connessione di rete e le relative impostazioni funzionino correttamente.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Download in corso</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Nessun server di download è configurato per la regione scelta.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Chiudi</translation>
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
        <translation>Luminosità</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Contrasto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Tonalità</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Nitidezza</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Saturazione</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Compensazione controluce</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Esposizione</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Guadagno</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Apertura</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Bilanciamento del bianco</translation>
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
        <translation>Luminosità</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Compensazione scarsa luce</translation>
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
        <translation>Luminosità</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Antisfarfallio</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Disattivato</translation>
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
        <translation>Ruota e capovolgi</translation>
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
        <translation>Scorciatoie</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Le seguenti funzioni possono essere eseguite rapidamente con la tastiera o i pulsanti del mouse.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Procedura di configurazione:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Fai clic sulla casella o sul nome della funzione desiderata.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Premi il tasto da assegnare alla funzione selezionata.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Per tornare all'impostazione originale, fai clic sul pulsante Annulla a destra.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Le scorciatoie non funzionano in altri software.</translation>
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
        <translation>Lingua</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Cina (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Repubblica Ceca (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Francia (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Germania (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italia / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Giappone (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Paesi Bassi (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polonia (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Russia (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Corea del Sud (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Spagna (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Taiwan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Thailandia (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Risoluzione condivisione video</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Seleziona la risoluzione mostrata nelle altre applicazioni video.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Cartella degli screenshot</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Cambia</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Aspetto</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Modalità scura</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Modalità chiara</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Tecnologia di visualizzazione</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD o NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>Riduzione rumore IA del microfono</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Versione software</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programma di miglioramento dell'esperienza</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Accetto di condividere dati di utilizzo anonimi per aiutare a migliorare Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Informativa sulla privacy</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatica</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Versione firmware</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Messa a fuoco</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Modalità fuoco</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Manuale</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Automatica</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Lunghezza focale</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Rimetti a fuoco</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fissa</translation>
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
        <translation>Filtri</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Levigatura</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Tono della pelle</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Confronta</translation>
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
        <translation>Correzione trapezoidale</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>L'ePTZ verrà disattivato all'attivazione.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Correzione trapezoidale automatica</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Verticale</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>Orizzontale</translation>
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
        <translation>Correzione trapezoidale</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>L'ePTZ verrà disattivato all'attivazione.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Modalità di correzione</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatica</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Manuale</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>L'oggetto viene rilevato automaticamente.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Oggetto rilevato.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Oggetto non rilevato. Regola la fotocamera e aggiorna.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Trascina la cornice sull'oggetto da calibrare.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Proporzioni</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Predefinito</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Documento (verticale)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Documento (orizzontale)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Personalizzato</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Orizzontale</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Verticale</translation>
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
        <translation>Ripristina predefiniti</translation>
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
        <translation>Rinomina</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Copia profilo</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Elimina profilo</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Diretta streaming</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videochiamata</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferenza</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Trasmetti al computer</translation>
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
        <translation>Profilo</translation>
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
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Avanzate</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Riduzione del rumore</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Livello di riduzione del rumore</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Basso</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Medio</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Alto</translation>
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
        <translation>Effetti</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Trasformati in un personaggio in un attimo. Scarica ora il file degli effetti.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Gli effetti del viso richiedono il modello dei punti del viso, che non è installato su questo computer. Installa il pacchetto libdlib-data, poi riapri questo pannello.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Seleziona server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Server globale</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server in Cina</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Scarica ora</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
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
        <translation>Passa alla scena 1 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Passa alla scena 2 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Passa alla scena 3 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Passa alla scena 4 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Passa alla scena 5 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Passa alla scena 6 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Passa alla scena 7 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Passa alla scena 8 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Passa alla scena 9 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Passa alla scena 10 della videocamera virtuale ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Attiva/disattiva la riduzione del rumore IA</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Attiva/disattiva il filtro immagine</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Attiva/disattiva l'effetto immagine</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Attiva/disattiva l'ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Attiva/disattiva la correzione trapezoidale</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Attiva/disattiva la messa a fuoco automatica</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Sfondo virtuale</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Benvenuto in Sfondo virtuale</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Richiede il modello che separa le persone dallo sfondo, nella cartella models delle risorse di Lumiscope. Reinstalla Lumiscope o scarica il modello in quella cartella, poi fai clic su Aggiorna.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Impossibile leggere il modello. Assicurati che il file sia completo e leggibile.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Scarica</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Rilevamento…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Per rendere trasparente lo sfondo, attiva il formato ARGB nel software di terze parti.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Sfondo</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>File</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Trasparenza</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Sfocatura</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>File</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Seleziona</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Sfocatura</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Livello</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Animali</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Carini</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Altro</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Timido</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Gatto</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Coniglio</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Barbuto</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Maschera</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Topo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Fiocco</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demone</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Gatto nero</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Testone</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Cappello</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Maialino</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Pipa</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vampiro</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Arrabbiato</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Cucciolo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Corona</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Ghirlanda</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Abbonamento</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Esci</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Accedi all'abbonamento Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Gli iscritti conservano le impostazioni e ricevono per primi i nuovi effetti.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Inserisci l'e-mail</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Formato non valido</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Password dimenticata?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Almeno 6 caratteri</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Resta connesso</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Oppure accedi con</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Non sei ancora iscritto?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Iscriviti ora</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Prova ora</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Troppo corta</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Account o password non validi</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Nessuna risposta dalla rete o dal server</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>L'accesso non è configurato in questa installazione</translation>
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
        <translation>Ripristina predefiniti</translation>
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
        <translation>Attiva</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>La correzione trapezoidale verrà disattivata all'attivazione.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Inquadratura</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manuale</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Inquadra tutti</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Inquadra chi parla</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Videocamera virtuale ePTZ personalizzata</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Aggiorna miniature</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>L'inquadratura IA richiede il modello IA. Scarica ora il file del modello.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Seleziona server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Server globale</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Server in Cina</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Scarica ora</translation>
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
        <translation>Nessuna</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Passo 1. Seleziona l'uso</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Passo 2. Sorgente video</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Diretta streaming</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videochiamata</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferenza</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Trasmetti al computer</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Sorgente</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Nessuna</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Indietro</translation>
    </message>
</context>
</TS>
