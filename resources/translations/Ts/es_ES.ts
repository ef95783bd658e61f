<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Vídeo</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Filtros</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Efectos</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Corrección trapezoidal</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Enfoque</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Reducción de ruido</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Suscripción</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Fondo virtual</translation>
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
        <translation>No se ha detectado ningún dispositivo</translation>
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
        <translation>No volver a recordar hoy</translation>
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
        <translation>No volver a recordar hoy</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Otras soluciones</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Otras soluciones</translation>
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
        <translation>Arrastrar marco y vídeo</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Arrastrar solo el vídeo</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Modo ventana</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformar</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Intercambiar fuentes</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Captura</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problema de conexión de red</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Compruebe que la conexión de red y su configuración funcionan correctamente.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Problema del servidor</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>El servidor está ocupado en este momento; inténtelo de nuevo más tarde.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Añadir perfil</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Nombre del perfil</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Eliminar perfil</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>¿Seguro que desea eliminar este perfil?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Seguridad y privacidad no activadas</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Para usar Lumiscope 4 es necesario activar la seguridad y la privacidad.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Uso de {0} demasiado alto</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>El uso de {0} al {1} puede desestabilizar el sistema</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Otras aplicaciones consumen demasiados recursos; ciérrelas para reducir el consumo.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>No volver a recordar hoy</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Complete la configuración de la corrección trapezoidal antes de usar este atajo.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Pulse</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>o haga clic derecho para salir del modo ventana</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ajustes de la fuente</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Cambiar fuente</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Añadir fuente</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Eliminar fuente</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Seleccione «Lumiscope» como fuente en la aplicación.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Haga clic derecho para crear una fuente nueva.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ajustes de la fuente</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Resolución de la webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fotogramas por segundo (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Seleccionar fuente de entrada</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>No se ha detectado ningún dispositivo</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Cámara</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Dispositivo móvil</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Siguiente</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Esperando la conexión</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Paso 1: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[NO cierre] esta ventana y [espere] a que se conecte el teléfono. Una vez establecida la conexión, la ventana se cerrará y la pantalla del teléfono aparecerá en Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Esperando la conexión…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Paso 2: Teléfono</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Descargue la APP Beamcast de Play/App Store (Android / iOS).</translation>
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
        <translation>2. Active [Transmitir al ordenador] para que el teléfono se conecte con Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Pulse</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>o haga clic con el botón derecho para salir del modo ventana</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Carpeta de capturas de pantalla</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Girar y voltear</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Girar 90° a la izquierda</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Girar 90° a la derecha</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Voltear horizontalmente</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Voltear verticalmente</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Ajustes de la fuente</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Resolución de la webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fotogramas por segundo (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>General</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Ajustes</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Añada una tecla de carácter al atajo introducido.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Introduzca un atajo.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Este atajo ya está en uso.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>No se puede usar este atajo; introduzca otro.</translation>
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
        <translation>Instrucciones de corrección trapezoidal</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Paso 1. Arrastre el cuadrado hasta el objeto que desea corregir.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Paso 2. La corrección trapezoidal se aplicará al hacer clic en Listo.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Cerrar</translation>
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
        <translation>Descargando</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Descargando…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problema de conexión de red</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Compruebe que la conexión de red y su configuración funcionan correctamente.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Descargando</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>No hay ningún servidor de descarga configurado para la región elegida.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Cerrar</translation>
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
        <translation>Brillo</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Tono</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Saturación</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Compensación de contraluz</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Exposición</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Ganancia</translation>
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
        <translation>Balance de blancos</translation>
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
        <translation>Brillo</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Compensación de poca luz</translation>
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
        <translation>Brillo</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Antiparpadeo</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Desactivado</translation>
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
        <translation>Girar y voltear</translation>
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
        <translation>Atajos de teclado</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Las siguientes funciones se pueden ejecutar rápidamente con el teclado o los botones del ratón.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Pasos de configuración:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Haga clic en la casilla o en el nombre de la función que desee.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Pulse la tecla que desee asignar a la función seleccionada.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Para volver al ajuste original, haga clic en el botón Deshacer de la derecha.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Los atajos no funcionan en otros programas.</translation>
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
        <translation>Idioma</translation>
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
        <translation>República Checa (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Francia (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Alemania (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italia / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japón (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Países Bajos (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polonia (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Rusia (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Corea del Sur (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>España / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Taiwán (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Tailandia (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Resolución de vídeo compartido</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Seleccione la resolución que se muestra en otras aplicaciones de vídeo.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Carpeta de capturas de pantalla</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Cambiar</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Apariencia</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Modo oscuro</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Modo claro</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Tecnología de visualización</translation>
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
        <translation>Reducción de ruido IA del micrófono</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Versión del software</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programa de mejora de la experiencia</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Acepto compartir datos de uso anónimos para ayudar a mejorar Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Declaración de privacidad</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automática</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Versión del firmware</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Enfoque</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Modo de enfoque</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Distancia focal</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Volver a enfocar</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fijo</translation>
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
        <translation>Filtros</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Suavizado</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Tono de piel</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Comparar</translation>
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
        <translation>Corrección trapezoidal</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>El ePTZ se desactivará al activar esta función.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Corrección trapezoidal automática</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>Vertical</translation>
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
        <translation>Corrección trapezoidal</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>El ePTZ se desactivará al activar esta función.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Modo de corrección</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>El objeto se detecta automáticamente.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Objeto detectado.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>No se detecta el objeto. Ajuste la cámara y actualice.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Arrastre el marco hasta el objeto que desea calibrar.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Relación de aspecto</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Predeterminado</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Documento (vertical)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Documento (horizontal)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>Vertical</translation>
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
        <translation>Diseño</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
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
        <translation>Cambiar nombre</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Copiar perfil</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Eliminar perfil</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Directo</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videollamada</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferencia</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Transmitir al ordenador</translation>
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
        <translation>Perfil</translation>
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
        <translation>Vídeo</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Básico</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Avanzado</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Reducción de ruido</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Nivel de reducción de ruido</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Bajo</translation>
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
        <translation>Efectos</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Transfórmese en un personaje al instante. Descargue ahora el archivo de efectos.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Los efectos faciales necesitan el modelo de puntos faciales, que no está instalado en este equipo. Instale el paquete libdlib-data y vuelva a abrir este panel.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Seleccionar servidor</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Servidor global</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Servidor de China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Descargar ahora</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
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
        <translation>Ir a la escena 1 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Ir a la escena 2 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Ir a la escena 3 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Ir a la escena 4 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Ir a la escena 5 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Ir a la escena 6 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Ir a la escena 7 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Ir a la escena 8 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Ir a la escena 9 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Ir a la escena 10 de la cámara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Activar/desactivar la reducción de ruido IA</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Activar/desactivar el filtro de imagen</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Activar/desactivar el efecto de imagen</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Activar/desactivar el ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Activar/desactivar la corrección trapezoidal</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Activar/desactivar el enfoque automático</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Fondo virtual</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restablecer valores predeterminados</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Le damos la bienvenida a Fondo virtual</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Necesita el modelo que separa a las personas del fondo, en la carpeta models de los recursos de Lumiscope. Reinstale Lumiscope o descargue el modelo en esa carpeta y haga clic en Actualizar.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>No se puede leer el modelo. Asegúrese de que el archivo está completo y se puede leer.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Detectando…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Para que el fondo sea transparente, active el formato ARGB en el software de terceros.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Fondo</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparencia</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Desenfoque</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Archivo</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Seleccionar</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Desenfoque</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Nivel</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Animales</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Adorable</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Otros</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Tímido</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Gato</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Conejo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Barbudo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Máscara</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Ratón</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Lazo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demonio</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Gato negro</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Cabezón</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Sombrero</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Cerdito</translation>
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
        <translation>Enfadado</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Cachorro</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Corona</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Guirnalda</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Suscripción</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Cuenta</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Cerrar sesión</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Inicie sesión en la suscripción Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Los miembros conservan sus ajustes y reciben antes los efectos más nuevos.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Cuenta</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Introduzca el correo</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Formato incorrecto</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>¿Ha olvidado la contraseña?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Al menos 6 caracteres</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Mantener la sesión iniciada</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>O inicie sesión con</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>¿Aún no es miembro?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Únase ahora</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Probar ahora</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Demasiado corta</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Cuenta o contraseña no válidas</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>La red o el servidor no responden</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>El inicio de sesión no está configurado en esta instalación</translation>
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
        <translation>Restablecer valores predeterminados</translation>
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
        <translation>Activar</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>La corrección trapezoidal se desactivará al activar esta función.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Encuadre</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Encuadrar a todos</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Encuadrar a quien habla</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Cámara virtual ePTZ personalizada</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Actualizar miniaturas</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>El encuadre IA necesita el modelo IA. Descargue ahora el archivo del modelo.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Seleccionar servidor</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Servidor global</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Servidor de China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Descargar ahora</translation>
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
        <translation>Escena</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Ninguna</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Paso 1. Seleccionar uso</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Paso 2. Fuente de vídeo</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Directo</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videollamada</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferencia</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Transmitir al ordenador</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Siguiente</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Fuente</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Atrás</translation>
    </message>
</context>
</TS>
