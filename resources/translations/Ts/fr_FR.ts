<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>WidgetFunctionBtn</name>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Disposition</translation>
    </message>
    <message>
        <source>LAB_TAB_VIDEO_ADJUST</source>
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>LAB_TAB_FILTER</source>
        <translation>Filtres</translation>
    </message>
    <message>
        <source>LAB_TAB_EFFECT</source>
        <translation>Effets</translation>
    </message>
    <message>
        <source>LAB_TAB_KEYSTONE</source>
        <translation>Correction trapèze</translation>
    </message>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Mise au point</translation>
    </message>
    <message>
        <source>LAB_TAB_EPTZ</source>
        <translation>ePTZ</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Réduction du bruit</translation>
    </message>
    <message>
        <source>LAB_TAB_PROFILE</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>LAB_TAB_MEMBERSHIP</source>
        <translation>Abonnement</translation>
    </message>
    <message>
        <source>LAB_TAB_SETING</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Arrière-plan virtuel</translation>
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
        <translation>Aucun appareil détecté</translation>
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
        <translation>Ne plus me le rappeler aujourd'hui</translation>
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
        <translation>Ne plus me le rappeler aujourd'hui</translation>
    </message>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Autres solutions</translation>
    </message>
</context>
<context>
    <name>DialogBalloonMsg</name>
    <message>
        <source>LAB_OTHER SOLUTIONS</source>
        <translation>Autres solutions</translation>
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
        <translation>Déplacer cadre et vidéo</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Déplacer la vidéo seule</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Mode fenêtre</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transformer</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Inverser les sources</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problème de connexion réseau</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Vérifiez que la connexion réseau et ses paramètres fonctionnent correctement.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Problème de serveur</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>Le serveur est actuellement occupé, veuillez réessayer plus tard.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Ajouter un profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Nom du profil</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Supprimer le profil</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Voulez-vous vraiment supprimer ce profil ?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Sécurité et confidentialité non activées</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>La sécurité et la confidentialité doivent être activées pour utiliser Lumiscope 4.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>Utilisation {0} trop élevée</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} utilisé à {1} peut rendre le système instable</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>D'autres applications consomment trop de ressources ; fermez-les pour réduire la consommation.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>Ne plus me le rappeler aujourd'hui</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Terminez le réglage de la correction trapèze avant d'utiliser ce raccourci.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Appuyez sur</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>ou faites un clic droit pour quitter le mode fenêtre</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Paramètres de la source</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Changer de source</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Ajouter une source</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Supprimer la source</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Choisissez « Lumiscope » comme source dans l'application.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Clic droit pour créer une nouvelle source.</translation>
    </message>
</context>
<context>
    <name>TrayIconController</name>
    <message>
        <source>LAB_ENABLE</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Paramètres de la source</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Résolution de la webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fréquence d'images (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Choisir la source d'entrée</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>Aucun appareil détecté</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Appareil mobile</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>En attente de connexion</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Étape 1 : PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[Ne fermez PAS] cette fenêtre et [attendez] que le téléphone se connecte. Une fois la connexion établie, la fenêtre se ferme et l'écran du téléphone s'affiche dans Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>En attente de connexion…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Étape 2 : Téléphone</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Téléchargez l'APP Beamcast sur Play/App Store (Android / iOS).</translation>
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
        <translation>2. Activez [Diffuser sur l'ordinateur] pour connecter le téléphone à Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Appuyez sur</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>ou faites un clic droit pour quitter le mode fenêtre</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Dossier des captures d'écran</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Rotation et miroir</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Rotation à gauche de 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Rotation à droite de 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Miroir horizontal</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Miroir vertical</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Paramètres de la source</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Résolution de la webcam</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Fréquence d'images (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>ApAboutSettingWindow</name>
    <message>
        <source>LAB_SETTING_GENERAL</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>LAB_SETTING_HOT_KEY</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Paramètres</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Ajoutez une touche de caractère au raccourci saisi.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Saisissez un raccourci.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>Ce raccourci est déjà utilisé.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Raccourci inutilisable, veuillez en saisir un autre.</translation>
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
        <translation>Instructions de correction trapèze</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Étape 1. Faites glisser le carré sur l'objet à corriger.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Étape 2. La correction trapèze est appliquée après un clic sur Terminé.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fermer</translation>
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
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Téléchargement…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Problème de connexion réseau</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Vérifiez que la connexion réseau et ses paramètres fonctionnent correctement.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>Aucun serveur de téléchargement n'est configuré pour la région choisie.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Fermer</translation>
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
        <translation>Luminosité</translation>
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
        <translation>Teinte</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Compensation du contre-jour</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Exposition</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAIN</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>LAB_ADJUST_GAMMA</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>LAB_ADJUST_IRIS</source>
        <translation>Ouverture</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>Balance des blancs</translation>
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
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Compensation faible lumière</translation>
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
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Anti-scintillement</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Désactivé</translation>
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
        <translation>Rotation et miroir</translation>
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
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>Les fonctions suivantes peuvent être exécutées rapidement au clavier ou avec les boutons de la souris.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Étapes de configuration :</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Cochez la case ou cliquez sur le nom de la fonction voulue.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Appuyez sur la touche à attribuer à la fonction choisie.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. Pour revenir au réglage d'origine, cliquez sur le bouton Annuler à droite.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Les raccourcis ne fonctionnent pas dans les autres logiciels.</translation>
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
        <translation>Langue</translation>
    </message>
    <message>
        <source>LAB_Global</source>
        <translation>Global / English</translation>
    </message>
    <message>
        <source>LAB_CHINA</source>
        <translation>Chine (中国) / 简体中文</translation>
    </message>
    <message>
        <source>LAB_CZECH</source>
        <translation>République tchèque (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>France / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Allemagne (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italie (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japon (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Pays-Bas (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Pologne (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Russie (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>Corée du Sud (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Espagne (España) / Español</translation>
    </message>
    <message>
        <source>LAB_TAIWAN</source>
        <translation>Taïwan (台灣) / 繁體中文</translation>
    </message>
    <message>
        <source>LAB_THAILAND</source>
        <translation>Thaïlande (ไทย) / ไทย</translation>
    </message>
    <message>
        <source>LAB_OUTPUT_RESOLUTION</source>
        <translation>Résolution du partage vidéo</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Choisissez la résolution affichée dans les autres applications vidéo.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Dossier des captures d'écran</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Apparence</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Mode sombre</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Mode clair</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Technologie d'affichage</translation>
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
        <translation>Réduction du bruit IA du micro</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Version du logiciel</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>Programme d'amélioration de l'expérience</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>J'accepte de partager des données d'utilisation anonymes pour aider à améliorer Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Déclaration de confidentialité</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. Tous droits réservés.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Version du firmware</translation>
    </message>
</context>
<context>
    <name>WidgetAutoFocus</name>
    <message>
        <source>LAB_TAB_FOCUS</source>
        <translation>Mise au point</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Mode de MAP</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>MAP manuelle</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Autofocus</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Distance focale</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Refaire la MAP</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>MAP fixe</translation>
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
        <translation>Filtres</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Lissage</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Teint</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Comparer</translation>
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
        <translation>Correction trapèze</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>L'ePTZ sera désactivé après l'activation.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Correction trapèze auto</translation>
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
        <translation>Correction trapèze</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>L'ePTZ sera désactivé après l'activation.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Mode de correction</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>L'objet est détecté automatiquement.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Objet détecté.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Objet non détecté. Réorientez la caméra, puis actualisez.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Faites glisser le cadre sur l'objet à calibrer.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Format d'image</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Document (portrait)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Document (paysage)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Personnalisé</translation>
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
        <translation>Disposition</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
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
        <translation>Renommer</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Copier le profil</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Supprimer le profil</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Diffusion en direct</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Appel vidéo</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conférence</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Diffuser sur l'ordinateur</translation>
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
        <translation>Vidéo</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Avancé</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Réduction du bruit</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Niveau de réduction du bruit</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Faible</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Moyen</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>Élevé</translation>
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
        <translation>Effets</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Transformez-vous en personnage en un instant. Téléchargez le fichier d'effets maintenant.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Les effets de visage ont besoin du modèle des points du visage, qui n'est pas installé sur cet ordinateur. Installez le paquet libdlib-data, puis rouvrez ce panneau.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Choisir le serveur</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Mondial</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Chine</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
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
        <translation>Passer à la scène 1 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Passer à la scène 2 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Passer à la scène 3 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Passer à la scène 4 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Passer à la scène 5 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Passer à la scène 6 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Passer à la scène 7 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Passer à la scène 8 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Passer à la scène 9 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Passer à la scène 10 de la caméra virtuelle ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Activer/désactiver la réduction du bruit IA</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Activer/désactiver le filtre d'image</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Activer/désactiver l'effet d'image</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Activer/désactiver l'ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Activer/désactiver la correction trapèze</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Activer/désactiver l'autofocus</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Arrière-plan virtuel</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Bienvenue dans Arrière-plan virtuel</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Nécessite le modèle qui sépare les personnes de l'arrière-plan, dans le dossier models des ressources de Lumiscope. Réinstallez Lumiscope ou téléchargez le modèle dans ce dossier, puis cliquez sur Actualiser.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>Le modèle est illisible. Vérifiez que le fichier est complet et lisible.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Détection…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>Pour rendre l'arrière-plan transparent, activez le format ARGB dans le logiciel tiers.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Arrière-plan</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparence</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Flou</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Flou</translation>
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
        <translation>Animaux</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Mignon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Autres</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Timide</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Lapin</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Barbu</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Masque</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Souris</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Nœud</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Démon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Chat noir</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Grosse tête</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Chapeau</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Cochon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIPE</source>
        <translation>Pipe</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_VAMPIRE</source>
        <translation>Vampire</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_ANGRY</source>
        <translation>En colère</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Chiot</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Couronne</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Couronne de fleurs</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Abonnement</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Compte</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Déconnexion</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Connexion à l'abonnement Tessaline</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Les membres gardent leurs réglages et reçoivent les nouveaux effets en premier.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Compte</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Saisissez l'e-mail</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Format incorrect</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Mot de passe oublié ?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>Au moins 6 caractères</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Rester connecté</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Ou se connecter avec</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Pas encore membre ?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>S'inscrire</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Essayer maintenant</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Trop court</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Compte ou mot de passe incorrect</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>Pas de réponse du réseau ou du serveur</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>La connexion n'est pas configurée sur cette installation</translation>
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
        <translation>Rétablir les valeurs par défaut</translation>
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
        <translation>Activer</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>La correction trapèze sera désactivée après l'activation.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Cadrage</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Cadrer tout le monde</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Cadrer la personne qui parle</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Caméra virtuelle ePTZ personnalisée</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Actualiser les vignettes</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>Le cadrage IA nécessite le modèle IA. Téléchargez le fichier du modèle maintenant.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Choisir le serveur</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Mondial</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>Chine</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Télécharger</translation>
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
        <translation>Aucune</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Étape 1. Choisir l'usage</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Étape 2. Choisir la source vidéo</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Diffusion en direct</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Appel vidéo</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conférence</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Diffuser sur l'ordinateur</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Disposition</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Retour</translation>
    </message>
</context>
</TS>
