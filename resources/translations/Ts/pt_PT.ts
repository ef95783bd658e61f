<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Esquema</translation>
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
        <translation>Efeitos</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Correção trapezoidal</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Focagem</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Redução de ruído</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Subscrição</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Fundo virtual</translation>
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
        <translation>Nenhum dispositivo detetado</translation>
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
        <translation>Não lembrar novamente hoje</translation>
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
        <translation>Não lembrar novamente hoje</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Outras soluções</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Outras soluções</translation>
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
        <translation>Arrastar moldura e vídeo</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Arrastar só o vídeo</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Modo de janela</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformar</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Trocar fontes</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Captura</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problema na ligação de rede</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Verifique se a ligação de rede e as respetivas definições estão a funcionar corretamente.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Problema no servidor</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>O servidor está ocupado neste momento. Tente novamente mais tarde.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Adicionar novo perfil</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Nome do perfil</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Mudar o nome</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Eliminar perfil</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Tem a certeza de que pretende eliminar este perfil?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Segurança e privacidade não ativadas</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>É necessário ativar a segurança e a privacidade para utilizar o Lumiscope 4.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Utilização de {0} demasiado elevada</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} a {1} pode tornar o sistema instável</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Outras aplicações estão a consumir demasiados recursos; feche-as para reduzir o consumo.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Não lembrar novamente hoje</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Conclua a configuração da correção trapezoidal antes de utilizar este atalho.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Prima</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>ou clique com o botão direito para sair do modo de janela</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Definições da fonte</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Mudar de fonte</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Adicionar fonte</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Eliminar fonte</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Defina "Lumiscope" como fonte na aplicação.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Clique com o botão direito para criar uma nova fonte.</translation>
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
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Definições da fonte</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Resolução da webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fotogramas por segundo (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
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
        <translation>Selecionar fonte de entrada</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Nenhum dispositivo detetado</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Câmara</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Dispositivo móvel</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Seguinte</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>A aguardar ligação</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Passo 1: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[NÃO feche] esta janela e [aguarde] que o telemóvel se ligue. Depois de estabelecida a ligação, a janela fecha e o ecrã do telemóvel é apresentado no Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>A aguardar ligação…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Passo 2: Telemóvel</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Transfira a APP Beamcast da Play/App Store (Android / iOS).</translation>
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
        <translation>2. Ative [Transmitir para o computador] para ligar o telemóvel ao Lumiscope.</translation>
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
        <translation>Prima</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>ou clique com o botão direito do rato para sair do modo de janela</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Pasta das capturas de ecrã</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Rodar e inverter</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Rodar 90° para a esquerda</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Rodar 90° para a direita</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Inverter na horizontal</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Inverter na vertical</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Definições da fonte</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Resolução da webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fotogramas por segundo (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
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
        <translation>Geral</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Atalhos</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Definições</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Adicione uma tecla de carácter ao atalho introduzido.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Introduza um atalho.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Este atalho já está a ser utilizado.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Não é possível utilizar este atalho; introduza outro.</translation>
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
        <translation>Instruções da correção trapezoidal</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Passo 1. Arraste o quadrado para o objeto que pretende corrigir.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Passo 2. A correção trapezoidal é aplicada depois de clicar em Concluído.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fechar</translation>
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
        <translation>A transferir</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>A transferir…</translation>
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
        <translation>Problema na ligação de rede</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Verifique se a ligação de rede e as respetivas definições estão a funcionar corretamente.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>A transferir</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Não está configurado nenhum servidor de transferência para a região escolhida.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fechar</translation>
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
        <translation>Brilho</translation>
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
        <translation>Matiz</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Saturação</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Compensação de contraluz</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Exposição</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Ganho</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gama</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Abertura</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Equilíbrio de brancos</translation>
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
        <translation>Brilho</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Compensação de pouca luz</translation>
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
        <translation>Brilho</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Anticintilação</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Desligado</translation>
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
        <translation>Rodar e inverter</translation>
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
        <translation>Atalhos</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>As funções seguintes podem ser executadas rapidamente com o teclado ou os botões do rato.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Passos de configuração:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Clique na caixa de verificação ou no nome da função que pretende.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Prima a tecla que pretende atribuir à função selecionada.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Para voltar à definição original, clique no botão Anular à direita.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Os atalhos não funcionam noutro software.</translation>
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
        <translation>França (France) / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Alemanha (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Itália (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japão (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Países Baixos (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Polónia (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Rússia (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Coreia do Sul (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Espanha (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Taiwan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Tailândia (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Resolução da partilha de vídeo</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Selecione a resolução apresentada noutras aplicações de vídeo.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Pasta das capturas de ecrã</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Alterar</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Aspeto</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Modo escuro</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Modo claro</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Tecnologia de apresentação</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD ou NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>Redução de ruído IA do microfone</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Versão do software</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programa de melhoria da experiência</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Aceito partilhar dados de utilização anónimos para ajudar a melhorar o Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Declaração de privacidade</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automática</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Versão do firmware</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Focagem</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Modo de focagem</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Automática</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Distância focal</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Refocar</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fixa</translation>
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
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Suavização</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Tom de pele</translation>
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
        <translation>Correção trapezoidal</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>O ePTZ será desativado ao ativar esta função.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Correção trapezoidal automática</translation>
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
        <translation>Correção trapezoidal</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>O ePTZ será desativado ao ativar esta função.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Modo de correção</translation>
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
        <translation>O objeto é detetado automaticamente.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Objeto detetado.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Objeto não detetado. Ajuste a câmara e atualize.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Arraste a moldura para o objeto que pretende calibrar.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Proporção</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Predefinição</translation>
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
        <translation>Esquema</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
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
        <translation>Mudar o nome</translation>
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
        <translation>Transmissão em direto</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videochamada</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferência</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Transmitir para o computador</translation>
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
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Básico</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Avançado</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Redução de ruído</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Nível de redução de ruído</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Baixo</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Médio</translation>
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
        <translation>Efeitos</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Transforme-se numa personagem num instante. Transfira já o ficheiro de efeitos.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Os efeitos de rosto precisam do modelo de pontos do rosto, que não está instalado neste computador. Instale o pacote libdlib-data e volte a abrir este painel.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Selecionar servidor</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Servidor global</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Servidor na China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Transferir agora</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Ativar</translation>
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
        <translation>Mudar para a cena 1 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Mudar para a cena 2 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Mudar para a cena 3 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Mudar para a cena 4 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Mudar para a cena 5 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Mudar para a cena 6 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Mudar para a cena 7 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Mudar para a cena 8 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Mudar para a cena 9 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Mudar para a cena 10 da câmara virtual ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Ativar/desativar a redução de ruído IA</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Ativar/desativar o filtro de imagem</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Ativar/desativar o efeito de imagem</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Ativar/desativar o ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Ativar/desativar a correção trapezoidal</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Ativar/desativar a focagem automática</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Fundo virtual</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Bem-vindo ao Fundo virtual</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Requer o modelo que separa as pessoas do fundo, na pasta models dos recursos do Lumiscope. Reinstale o Lumiscope ou transfira o modelo para essa pasta e clique em Atualizar.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Não é possível ler o modelo. Certifique-se de que o ficheiro está completo e pode ser lido.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Transferir</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>A detetar…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Para tornar o fundo transparente, ative o formato ARGB no software de terceiros.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Fundo</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Ficheiro</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparência</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Desfocagem</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Ficheiro</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Selecionar</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Desfocagem</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Nível</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Animais</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Fofos</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Outros</translation>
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
        <translation>Coelho</translation>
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
        <translation>Rato</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Laço</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demónio</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Gato preto</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Cabeçudo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Chapéu</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Porquinho</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Cachimbo</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vampiro</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>Zangado</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Cachorrinho</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Coroa</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Grinalda</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Subscrição</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Conta</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Terminar sessão</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Iniciar sessão</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Iniciar sessão na subscrição Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Os membros mantêm as suas definições e recebem primeiro os efeitos mais recentes.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Conta</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Introduza o e-mail</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Formato incorreto</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Palavra-passe</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Esqueceu-se da palavra-passe?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Pelo menos 6 caracteres</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Manter sessão iniciada</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Ou iniciar sessão com</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Ainda não é membro?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Aderir agora</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Experimentar agora</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Demasiado curta</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Conta ou palavra-passe inválida</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>A rede ou o servidor não responde</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>O início de sessão não está configurado nesta instalação</translation>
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
        <translation>Repor predefinições</translation>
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
        <translation>Ativar</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>A correção trapezoidal será desativada ao ativar esta função.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Enquadramento</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Enquadrar todos</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Enquadrar quem fala</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Câmara virtual ePTZ personalizada</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Atualizar miniaturas</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>O enquadramento IA precisa do modelo IA. Transfira já o ficheiro do modelo.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Selecionar servidor</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Servidor global</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Servidor na China</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Transferir agora</translation>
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
        <translation>Cena</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Nenhuma</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Passo 1. Selecionar utilização</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Passo 2. Fonte de vídeo</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Transmissão em direto</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Videochamada</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conferência</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Transmitir para o computador</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Esquema</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Fonte</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Nenhuma</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Voltar</translation>
    </message>
</context>
</TS>
