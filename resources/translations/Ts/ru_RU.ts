<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Макет</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Видео</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Эффекты</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Коррекция трапеции</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Фокус</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Шумоподавление</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Профиль</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Подписка</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Виртуальный фон</translation>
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
        <translation>Устройство не обнаружено</translation>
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
        <translation>Больше не напоминать сегодня</translation>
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
        <translation>Больше не напоминать сегодня</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Другие решения</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Другие решения</translation>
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
        <translation>Перемещать рамку и видео</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Перемещать только видео</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Оконный режим</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Трансформация</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Смена источников</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Снимок</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Сбой сетевого подключения</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Проверьте, правильно ли работают сетевое подключение и его настройки.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Сбой сервера</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Сервер сейчас занят, повторите попытку позже.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Новый профиль</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Имя профиля</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Удалить профиль</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Вы действительно хотите удалить этот профиль?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Безопасность и конфиденциальность не включены</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Для работы Lumiscope 4 необходимо включить безопасность и конфиденциальность.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Слишком высокая загрузка {0}</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>Загрузка {0} на {1} может нарушить стабильность системы</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Другие приложения потребляют слишком много ресурсов. Закройте их, чтобы снизить нагрузку.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Больше не напоминать сегодня</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Чтобы использовать это сочетание клавиш, завершите настройку коррекции трапеции.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Нажмите</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>или щёлкните правой кнопкой, чтобы выйти из оконного режима</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Настройки источника</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Сменить источник</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Добавить источник</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Удалить источник</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Выберите «Lumiscope» в качестве источника в приложении.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Щёлкните правой кнопкой, чтобы создать источник.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Настройки источника</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Разрешение веб-камеры</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Частота кадров (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Выбор источника</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Устройство не обнаружено</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Мобильное устройство</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Далее</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Ожидание подключения</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Шаг 1: компьютер</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[НЕ закрывайте] это окно и [дождитесь] подключения телефона. Когда соединение будет установлено, окно закроется, а экран телефона появится в Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Ожидание…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Шаг 2: телефон</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Скачайте APP Beamcast из Play/App Store (Android / iOS).</translation>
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
        <translation>2. Включите [Трансляция на компьютер], чтобы телефон подключился к Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Нажмите</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>или щёлкните правой кнопкой мыши, чтобы выйти из оконного режима</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Папка для снимков экрана</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Поворот и отражение</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Повернуть влево на 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Повернуть вправо на 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Отразить по горизонтали</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Отразить по вертикали</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Настройки источника</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Разрешение веб-камеры</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Частота кадров (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Настройки</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Добавьте к введённому сочетанию клавишу символа.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Введите сочетание клавиш.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Это сочетание клавиш уже используется.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Это сочетание недоступно, введите другое.</translation>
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
        <translation>Инструкция по коррекции трапеции</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Шаг 1. Перетащите квадрат на объект, который нужно исправить.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Шаг 2. Коррекция трапеции будет выполнена после нажатия «Готово».</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Закрыть</translation>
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
        <translation>Загрузка</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Загрузка…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Сбой сетевого подключения</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Проверьте, правильно ли работают сетевое подключение и его настройки.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Загрузка</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Для выбранного региона не настроен сервер загрузки.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Закрыть</translation>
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
        <translation>Авто</translation>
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
        <translation>Яркость</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>LAB_ADJUST_CONTRAST</source>
        <translation>Контраст</translation>
    </message>
    <message>
        <source>LAB_ADJUST_HUE</source>
        <translation>Оттенок</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Резкость</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Насыщенность</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Компенсация засветки</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Экспозиция</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Усиление</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Гамма</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Диафрагма</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Баланс белого</translation>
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
        <translation>Яркость</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Слабое освещение</translation>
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
        <translation>Яркость</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Антимерцание</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Выкл.</translation>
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
        <translation>Поворот и отражение</translation>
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
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Следующие функции можно быстро выполнять с клавиатуры или кнопками мыши.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Порядок настройки:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Щёлкните флажок или название нужной функции, чтобы выбрать её.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Нажмите клавишу, которую нужно назначить выбранной функции.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Чтобы вернуть исходную настройку, нажмите кнопку отмены справа.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Горячие клавиши не работают в других программах.</translation>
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
        <translation>Язык</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Китай (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>Чехия (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>Франция (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Германия (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Италия (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Япония (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Нидерланды (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Польша (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Россия / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Южная Корея (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Испания (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Тайвань (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Таиланд (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Разрешение видео для других программ</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Выберите разрешение, которое видят другие видеоприложения.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Папка для снимков экрана</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Оформление</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Тёмная тема</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Светлая тема</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Технология вывода изображения</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD или NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>ИИ-шумоподавление микрофона</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Версия программы</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Программа улучшения качества</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Согласен передавать анонимную статистику использования для улучшения Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Заявление о конфиденциальности</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>© Lumiscope. Все права защищены.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Версия прошивки</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Фокус</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Режим фокуса</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Ручной фокус</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Автофокус</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Расстояние</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Навести фокус</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Без автофокуса</translation>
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
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Сглаживание</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Тон кожи</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Сравнить</translation>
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
        <translation>Коррекция трапеции</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>При включении ePTZ будет отключён.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Автокоррекция трапеции</translation>
    </message>
    <message>
        <source>LAB_VERTICALL</source>
        <translation>По вертикали</translation>
    </message>
    <message>
        <source>LAB_HORIZONTAL</source>
        <translation>По горизонтали</translation>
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
        <translation>Коррекция трапеции</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>При включении ePTZ будет отключён.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Режим коррекции</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Автоматически</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>Объект определяется автоматически.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Объект найден.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Не удалось найти объект. Поправьте камеру и обновите.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Перетащите рамку на объект для калибровки.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Соотношение сторон</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Документ (книжный)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Документ (альбомный)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Свой</translation>
    </message>
    <message>
        <source>LAB_LENGTH</source>
        <translation>По горизонтали</translation>
    </message>
    <message>
        <source>LAB_WIDTH</source>
        <translation>По вертикали</translation>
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
        <translation>Макет</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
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
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Копировать профиль</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Удалить профиль</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Трансляция</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Видеозвонок</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Конференция</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Трансляция на компьютер</translation>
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
        <translation>Профиль</translation>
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
        <translation>Видео</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Основные</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Расширенные</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Шумоподавление</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Уровень шумоподавления</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Низкий</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Средний</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Высокий</translation>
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
        <translation>Эффекты</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Мгновенно превратитесь в персонажа. Скачайте файл эффектов прямо сейчас.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Для эффектов лица нужна модель ключевых точек лица, которая не установлена на этом компьютере. Установите пакет libdlib-data и снова откройте эту панель.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Выбор сервера</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Глобальный</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Китайский</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Скачать</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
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
        <translation>Сцена 1 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Сцена 2 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Сцена 3 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Сцена 4 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Сцена 5 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Сцена 6 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Сцена 7 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Сцена 8 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Сцена 9 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Сцена 10 виртуальной камеры ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Вкл./выкл. ИИ-шумоподавление</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Вкл./выкл. фильтр изображения</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Вкл./выкл. эффект изображения</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Вкл./выкл. ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Вкл./выкл. коррекцию трапеции</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Вкл./выкл. автофокус</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Виртуальный фон</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Сбросить настройки</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Добро пожаловать в Виртуальный фон</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Нужна модель, отделяющая людей от фона, в папке models ресурсов Lumiscope. Переустановите Lumiscope или скачайте модель в эту папку, затем нажмите «Обновить».</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Не удаётся прочитать модель. Убедитесь, что файл целый и доступен для чтения.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Скачать</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Проверка…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Чтобы сделать фон прозрачным, включите формат ARGB в сторонней программе.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Фон</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Прозрачность</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Размытие</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Выбрать</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Размытие</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Авто</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Уровень</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Животные</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Милые</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Другие</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Стеснение</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Кошка</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Кролик</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Бородач</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Маска</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Мышь</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Бант</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Демон</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Чёрный кот</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Большая голова</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Шляпа</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Поросёнок</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Трубка</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Вампир</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Злость</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Щенок</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Корона</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Венок</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Подписка</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Учётная запись</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Выйти</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Вход в подписку Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Участники сохраняют свои настройки и первыми получают новые эффекты.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Учётная запись</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Введите эл. почту</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Неверный формат</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Забыли пароль?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Не менее 6 символов</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Не выходить</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Или войти через</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Ещё нет подписки?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Оформить</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Попробовать</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Слишком короткий</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Неверная учётная запись или пароль</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Сеть или сервер не отвечает</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Вход не настроен в этой установке</translation>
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
        <translation>Сбросить настройки</translation>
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
        <translation>Включить</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>При включении коррекция трапеции будет отключена.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Кадрирование</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Вручную</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Все в кадре</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Говорящий в кадре</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Своя виртуальная камера ePTZ</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Обновить миниатюры</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>Для ИИ-кадрирования нужна ИИ-модель. Скачайте файл модели сейчас.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Выбор сервера</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Глобальный</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Китайский</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Скачать</translation>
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
        <translation>Сцена</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Нет</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Шаг 1. Выберите назначение</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Шаг 2. Источник видео</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Трансляция</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Видеозвонок</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Конференция</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Трансляция на компьютер</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Макет</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Назад</translation>
    </message>
</context>
</TS>
