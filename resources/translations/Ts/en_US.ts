<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
    <name>DialogBalloonMsg</name>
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
        <translation>Dragging Frame and Video</translation>
    </message>
    <message>
        <source>LAB_FIXED_MOVING_VIDEO</source>
        <translation>Dragging Video Only</translation>
    </message>
    <message>
        <source>LAB_TAB_WINDOWS_MODE</source>
        <translation>Window Mode</translation>
    </message>
    <message>
        <source>LAB_TAB_TRANSFORM</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>LAB_TAB_SWAP</source>
        <translation>Source Swap</translation>
    </message>
    <message>
        <source>LAB_TAB_CAPTURE</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Network Connection Anomaly</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Check if the network connection and settings are working proplery.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>LAB_ERROR_TITLE02</source>
        <translation>Server Anomaly</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES02</source>
        <translation>The server is currently busy, please try again later.</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_ADD_PROFILE</source>
        <translation>Add New Profile</translation>
    </message>
    <message>
        <source>LAB_POPUP_PROFILE_NAME</source>
        <translation>Profile Name</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>LAB_RENAME</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Delete Profile</translation>
    </message>
    <message>
        <source>LAB_MSG_DELETE_SETTING_PROFILE</source>
        <translation>Are you sure you want to delete this profile?</translation>
    </message>
    <message>
        <source>LAB_SECURITY_TITLE</source>
        <translation>Security and Privacy Not Activated</translation>
    </message>
    <message>
        <source>LAB_SECURITY_CONTENT</source>
        <translation>Security and privacy need to be turned on in orer to use Lumiscope 4.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>LAB_MUCH_ENERGY</source>
        <translation>{0} usage is too high</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_INSTABILITY</source>
        <translation>{0} used {1} may cause system instability</translation>
    </message>
    <message>
        <source>LAB_SYSTEM_CONTANNT</source>
        <translation>Other applications are using up too much performance, close them to reduce performance consumption.</translation>
    </message>
    <message>
        <source>LAB_REMINDERS</source>
        <translation>No more reminders today</translation>
    </message>
    <message>
        <source>LAB_TOAST_KEYSTONE_HOTKEY</source>
        <translation>Complete the keystone correction setup before you can use this hotkey.</translation>
    </message>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Press</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>or right click to exit the window mode</translation>
    </message>
</context>
<context>
    <name>PreviewScreen</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Source Settings</translation>
    </message>
    <message>
        <source>LAB_CHANGE_SOURCE</source>
        <translation>Change source</translation>
    </message>
    <message>
        <source>LAB_ADD_NEW_SOURCE</source>
        <translation>Add Source</translation>
    </message>
    <message>
        <source>LAB_DELETE_SOURCE</source>
        <translation>Delete source</translation>
    </message>
</context>
<context>
    <name>SceneManager</name>
    <message>
        <source>LAB_DEVICE_USED</source>
        <translation>Set the source to "Lumiscope" in the applicaiton.</translation>
    </message>
    <message>
        <source>LAB_CREATE_NEW_SOURCE</source>
        <translation>Right click to create a new source.</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindow</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Source Settings</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcam Resolution</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Refresh Rate (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SourceSelectedWindow</name>
    <message>
        <source>LAB_VIDEO_INPUT_SELECTION</source>
        <translation>Select Input Source</translation>
    </message>
    <message>
        <source>LAB_DONE</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>LAB_MESSAGE_DEVICE_NOT_EXIST_TITLE</source>
        <translation>No device detected</translation>
    </message>
    <message>
        <source>LAB_CAMERA</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>LAB_MOBILE_DEVICE</source>
        <translation>Mobile device</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>DialogSrtSource</name>
    <message>
        <source>LAB_LINK_WAIT</source>
        <translation>Waiting to Connect</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC</source>
        <translation>Step 1: PC</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PC_DESCRRIPTION</source>
        <translation>[Do NOT close] this window and [wait] for the phone to connect. After the connection is established, the window will close and the phone screen will be displayed in Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_LINK_WAIT_ANIMATION</source>
        <translation>Waiting to connect…</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE</source>
        <translation>Step 2: Phone</translation>
    </message>
    <message>
        <source>LAB_LINK_STEP_PHONE_DESCRRIPTION_1</source>
        <translation>1. Go to Play/App Store (Android / iOS) and download Beamcast APP.</translation>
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
        <translation>2. Enable  [Cast to Computer] to let the phone connect with Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DialogMsgForNoRectWindowMode</name>
    <message>
        <source>LAB_TOAST_PRESS</source>
        <translation>Press</translation>
    </message>
    <message>
        <source>LAB_TOAST_EXIT</source>
        <translation>or right click to exit the window mode</translation>
    </message>
</context>
<context>
    <name>DialogMsgForSnapshot</name>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Screenshot Save Path</translation>
    </message>
</context>
<context>
    <name>DialogVideoControl</name>
    <message>
        <source>LAB_ROTATE_AND_FLIP</source>
        <translation>Rotate and Flip</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_LEFT</source>
        <translation>Rotate left 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_ROTATE_RIGHT</source>
        <translation>Rotate right 90°</translation>
    </message>
    <message>
        <source>LAB_TAB_HORIZONTAL</source>
        <translation>Horizontal mirroring</translation>
    </message>
    <message>
        <source>LAB_TAB_VERTICAL</source>
        <translation>Vertical mirroring</translation>
    </message>
</context>
<context>
    <name>SouceSettingWindowDualCam</name>
    <message>
        <source>LAB_SOURCE_COLOR</source>
        <translation>Source Settings</translation>
    </message>
    <message>
        <source>LAB_RESOLUTION</source>
        <translation>Webcam Resolution</translation>
    </message>
    <message>
        <source>LAB_REFRESH_RATE</source>
        <translation>Refresh Rate (FPS)</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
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
        <translation>Hotkey</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_TITLE</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>ByHotkeyTextbox</name>
    <message>
        <source>LAB_ERROR_ADD_CHARACTERS</source>
        <translation>Add characters to the hot key you entered.</translation>
    </message>
    <message>
        <source>LAB_ERROR_EMPTY_KEY</source>
        <translation>Enter a hot key.</translation>
    </message>
    <message>
        <source>LAB_ERROR_ALREADY</source>
        <translation>This hot key is already in use.</translation>
    </message>
    <message>
        <source>LAB_ERROR_CANTNOT_USE</source>
        <translation>Cannot use this hot key, please enter another.</translation>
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
        <translation>Keystone Correction Instructions</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP1</source>
        <translation>Step 1. Drag the square to the object you want to correct.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_STEP2</source>
        <translation>Step 2. Keystone correction will be performed after clicking Done.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Close</translation>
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
        <translation>Downloading</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD_2</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>LAB_BTN_CANCEL</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EffectCatalogue</name>
    <message>
        <source>LAB_ERROR_TITLE01</source>
        <translation>Network Connection Anomaly</translation>
    </message>
    <message>
        <source>LAB_ERROR_DES01</source>
        <translation>Check if the network connection and settings are working proplery.</translation>
    </message>
    <message>
        <source>LAB_DOWNLOAD</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_SERVER</source>
        <translation>No download server is configured for the chosen region.</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Close</translation>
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
        <translation>Brightness</translation>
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
        <translation>Hue</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SHARPNESS</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>LAB_ADJUST_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BACKLIGHT_BALANCE</source>
        <translation>Backlight Compensator</translation>
    </message>
    <message>
        <source>LAB_ADJUST_EXPOSURE</source>
        <translation>Exposure</translation>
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
        <translation>Aperture</translation>
    </message>
    <message>
        <source>LAB_ADJUST_WHITE_BALANCE</source>
        <translation>White Balance</translation>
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
        <translation>Brightness</translation>
    </message>
    <message>
        <source>LAB_ADJUST_COLORENABLE</source>
        <translation>ColorEnable</translation>
    </message>
    <message>
        <source>LAB_ADJUST_LOWLIGHT</source>
        <translation>Low Light Compensation</translation>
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
        <translation>Brightness</translation>
    </message>
    <message>
        <source>LAB_ADJUST_POWERLIGHT</source>
        <translation>Anti Flicker</translation>
    </message>
    <message>
        <source>LAB_BTN_CLOSE</source>
        <translation>Close</translation>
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
        <translation>Rotate and Flip</translation>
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
        <translation>Hotkey</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_SETUP</source>
        <translation>The following functions can be quickly performed via keyboard or mouse buttons.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_DESCRIPTION</source>
        <translation>Setup Steps:</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_1</source>
        <translation>1. Click the check box or function title to select the function you want.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_2</source>
        <translation>2. Press the key that you want to assign to the selected function.</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_STEP_3</source>
        <translation>3. To go back to the original setting, click the undo button at the right.</translation>
    </message>
    <message>
        <source>LAB_LUMISCOPE_HOTKEY_WARNING_TEXT</source>
        <translation>Hot keys are not supported in other software.</translation>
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
        <translation>Language</translation>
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
        <translation>Czech Republic (Česká republika) / Česky</translation>
    </message>
    <message>
        <source>LAB_FRANCE</source>
        <translation>France / Français</translation>
    </message>
    <message>
        <source>LAB_GERMANY</source>
        <translation>Germany (Deutschland) / Deutsch</translation>
    </message>
    <message>
        <source>LAB_ITALY</source>
        <translation>Italy (Italia) / Italiano</translation>
    </message>
    <message>
        <source>LAB_JAPAN</source>
        <translation>Japan (日本) / 日本語</translation>
    </message>
    <message>
        <source>LAB_NETHERLANDS</source>
        <translation>Netherlands (Nederland) / Nederlands</translation>
    </message>
    <message>
        <source>LAB_POLAND</source>
        <translation>Poland (Polska) / Polski</translation>
    </message>
    <message>
        <source>LAB_RUSSIA</source>
        <translation>Russia (Россия) / Русский</translation>
    </message>
    <message>
        <source>LAB_SOUTH</source>
        <translation>South Korea (대한민국) / 한글</translation>
    </message>
    <message>
        <source>LAB_SPAIN</source>
        <translation>Spain (España) / Español</translation>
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
        <translation>Video Sharing Resolution</translation>
    </message>
    <message>
        <source>LAB_AUTO_OUTPUT_RESOLUTION_CONTENT</source>
        <translation>Select the resolution displayed on other video applications.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATH_DES</source>
        <translation>Screenshot Save Path</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PATHCHANGE</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_APPEARANCE</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_DARK_MODE</source>
        <translation>Dark mode</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_LIGHT_MODE</source>
        <translation>Light mode</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_TECHNOLOGY</source>
        <translation>Image Display Technology</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_VULKAN</source>
        <translation>Vulkan (AMD or NVidia)</translation>
    </message>
    <message>
        <source>LAB_AUTO_DISPLAY_OPENGL</source>
        <translation>OpenGL (Intel)</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_AI_NOISE</source>
        <translation>Microphone AI Noise Reduction</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_SW</source>
        <translation>Software Version</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA</source>
        <translation>User Experience Improvement Program</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>I agree to share anonymous usage data to help improve Lumiscope.</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Privacy statement</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_COPYRIGHT</source>
        <translation>Copyright © Lumiscope. All rights reserved.</translation>
    </message>
    <message>
        <source>LAB_AUTO_RESOLUTION</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_FW</source>
        <translation>Firmware Version</translation>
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
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_FOCUS_MODE</source>
        <translation>Focus Mode</translation>
    </message>
    <message>
        <source>LAB_MANUAL_FOCUS</source>
        <translation>Manual Focus</translation>
    </message>
    <message>
        <source>LAB_AUTO_FOCUS</source>
        <translation>Auto Focus</translation>
    </message>
    <message>
        <source>LAB_FOCAL_LENGTH</source>
        <translation>Focal Length</translation>
    </message>
    <message>
        <source>LAB_REFOUCS</source>
        <translation>Refocus</translation>
    </message>
    <message>
        <source>LAB_FIXED_FOCUS</source>
        <translation>Fixed Focus</translation>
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
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_FILTER_SMOOTH</source>
        <translation>Smoothing</translation>
    </message>
    <message>
        <source>LAB_FILTER_WHITE</source>
        <translation>Skin Tone</translation>
    </message>
    <message>
        <source>LAB_FILTER_COMPARE</source>
        <translation>Compare</translation>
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
        <translation>Keystone Correction</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ will be turned off after startup.</translation>
    </message>
    <message>
        <source>LAB_AUTO_KEYSTONE</source>
        <translation>Auto keystone correction</translation>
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
        <translation>Keystone Correction</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_EPTZ_CLOSE</source>
        <translation>ePTZ will be turned off after startup.</translation>
    </message>
    <message>
        <source>LAB_OBJECT_SELECT</source>
        <translation>Correction mode</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_ADJUST_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_AUTO_DES</source>
        <translation>The object is detected automatically.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_DETECTION</source>
        <translation>Object detected.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_UNABLE</source>
        <translation>Unable to detect the object. Adjust the camera and refresh.</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_MAN_DES</source>
        <translation>Drag the frame to the object you want to calibrate.</translation>
    </message>
    <message>
        <source>LAB_BTN_EDIT</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>LAB_IMAGE_RATIO</source>
        <translation>Aspect ratio</translation>
    </message>
    <message>
        <source>LAB_DEFAULT</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_STRAIGHT</source>
        <translation>Document (Vertical)</translation>
    </message>
    <message>
        <source>LAB_DOCUMENT_HORIZONTAL</source>
        <translation>Document (Horizontal)</translation>
    </message>
    <message>
        <source>LAB_CUSTOM</source>
        <translation>Custom</translation>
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
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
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
        <translation>Rename</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_COPY_PROFILE</source>
        <translation>Copy Profile</translation>
    </message>
    <message>
        <source>LAB_POPUP_TITLE_DELETE_PROFILE</source>
        <translation>Delete Profile</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Live stream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Video call</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conference call</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Cast to computer</translation>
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
        <translation>Profile</translation>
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
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_ADJUST_BASIC</source>
        <translation>Basic</translation>
    </message>
    <message>
        <source>LAB_ADJUST_ADVANCED</source>
        <translation>Advanced</translation>
    </message>
</context>
<context>
    <name>WidgetVideoNoiseReduction</name>
    <message>
        <source>LAB_NOISE_REDUCTION</source>
        <translation>Noise reduction</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_NOISE_REDUCTION_LEVEL</source>
        <translation>Noise reduction level</translation>
    </message>
    <message>
        <source>LAB_LOW</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>LAB_MEDIUM</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>LAB_HIGH</source>
        <translation>High</translation>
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
        <translation>Effects</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DES</source>
        <translation>Lets you instantly transform into a character. Download the effects file now.</translation>
    </message>
    <message>
        <source>LAB_EFFECT_NO_FACE_MODEL</source>
        <translation>Face effects need the face landmark model, which is not installed on this computer. Install the package libdlib-data, then open this panel again.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Select Server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Global server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>China server</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Download Now</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Enable</translation>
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
        <translation>Switch to ePTZ virtual camera Scene 1</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_2</source>
        <translation>Switch to ePTZ virtual camera Scene 2</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_3</source>
        <translation>Switch to ePTZ virtual camera Scene 3</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_4</source>
        <translation>Switch to ePTZ virtual camera Scene 4</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_5</source>
        <translation>Switch to ePTZ virtual camera Scene 5</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_6</source>
        <translation>Switch to ePTZ virtual camera Scene 6</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_7</source>
        <translation>Switch to ePTZ virtual camera Scene 7</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_8</source>
        <translation>Switch to ePTZ virtual camera Scene 8</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_9</source>
        <translation>Switch to ePTZ virtual camera Scene 9</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EPTZ_10</source>
        <translation>Switch to ePTZ virtual camera Scene 10</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_NOISE</source>
        <translation>Start/Stop AI Noise Reduction</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FILTER</source>
        <translation>Start/Stop Image Filter</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_EFFECT</source>
        <translation>Start/Stop Image Effect</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_AI_TRACKING</source>
        <translation>Start/Stop ePTZ</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_KEYSTONE</source>
        <translation>Start/Stop Keystone Correction</translation>
    </message>
    <message>
        <source>LAB_HOT_KEY_FOCUS</source>
        <translation>Start/Stop Auto Focus</translation>
    </message>
</context>
<context>
    <name>widgetRtxSetting</name>
    <message>
        <source>LAB_TAB_RTX</source>
        <translation>Virtual Background</translation>
    </message>
    <message>
        <source>LAB_RESTORE_DEFAULT</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>LAB_RTX_WELCOME</source>
        <translation>Welcome to Virtual Background</translation>
    </message>
    <message>
        <source>LAB_RTX_REDETECT</source>
        <translation>Needs the model that separates people from the background, in the models folder of Lumiscope's resources. Reinstall Lumiscope or download the model into that folder, then click Refresh.</translation>
    </message>
    <message>
        <source>LAB_RTX_CONFIRM</source>
        <translation>The model cannot be read. Make sure the file is whole and readable.</translation>
    </message>
    <message>
        <source>LAB_RTX_DOWNLOAD</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>LAB_RTX_DETECTING</source>
        <translation>Detecting…</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>LAB_FILTER_ENABLE</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_RTX_INFO_README</source>
        <translation>To make the background transparent, you need to enable ARGB format from a third-party software to take effect.</translation>
    </message>
    <message>
        <source>LAB_RTX_BACKGROUND</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE</source>
        <translation>File</translation>
    </message>
    <message>
        <source>LAB_RTX_TRANSPARENT</source>
        <translation>Transparency</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>LAB_RTX_BLUR</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>LAB_RTX_FILE_2</source>
        <translation>File</translation>
    </message>
    <message>
        <source>LAB_RTX_SELECT</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>LAB_RTX_COLOR_2</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>LAB_RTX_SETTING_BLUR</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>LAB_ADJUST_AUTO</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>LAB_RTX_LEVEL</source>
        <translation>Level</translation>
    </message>
</context>
<context>
    <name>FaceEffectItemRadioButton</name>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ANIMAL</source>
        <translation>Animals</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_CUTE</source>
        <translation>Cute</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CLASS_ZZZOTHER</source>
        <translation>Others</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_SHY01</source>
        <translation>Shy</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CAT01</source>
        <translation>Cat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_RABBIT01</source>
        <translation>Rabbit</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BEARDED01</source>
        <translation>Bearded</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MASK01</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_MICKEY</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BOW</source>
        <translation>Bow</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_DEMON</source>
        <translation>Demon</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BCAT</source>
        <translation>Black cat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_BHEAD</source>
        <translation>Big head</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_HAT</source>
        <translation>Hat</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PIGGY</source>
        <translation>Piggy</translation>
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
        <translation>Angry</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_PUPPY</source>
        <translation>Puppy</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_CROWN</source>
        <translation>Crown</translation>
    </message>
    <message>
        <source>LAB_EFFECT_MODEL_WREATH</source>
        <translation>Wreath</translation>
    </message>
</context>
<context>
    <name>WidgetUserLoginInfo</name>
    <message>
        <source>LAB_SET_LAB_MEMBERSHIP</source>
        <translation>Membership</translation>
    </message>
    <message>
        <source>LAB_SET_NAME</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>LAB_STREAM_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_STREAM_LOGOUT</source>
        <translation>Log Out</translation>
    </message>
</context>
<context>
    <name>ApLogInWindow</name>
    <message>
        <source>LAB_STREAM_LOGIN</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBRRSHIP_IFO1</source>
        <translation>Log in Tessaline Membership</translation>
    </message>
    <message>
        <source>LAB_LOGIN_MEMBERSHIP_IFO2</source>
        <translation>Members keep their settings and get the newest effects first.</translation>
    </message>
    <message>
        <source>LAB_SET_ACCOUNT</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>LAB_ENTER_EMAIL</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>LAB_FORMAT_ERROR</source>
        <translation>Wrong format</translation>
    </message>
    <message>
        <source>LAB_STREAM_PASSWORD</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>LAB_FORGET_PASSWORD</source>
        <translation>Forgot password?</translation>
    </message>
    <message>
        <source>LAB_AT_LEAST_8</source>
        <translation>At least 6 characters</translation>
    </message>
    <message>
        <source>LAB_KEEP_LOGIN</source>
        <translation>Keep me logged in</translation>
    </message>
    <message>
        <source>LAB_LOGIN_OTHER_WAY</source>
        <translation>Or Login With</translation>
    </message>
    <message>
        <source>LAB_MEMBER_NOT_YET</source>
        <translation>Not a member yet?</translation>
    </message>
    <message>
        <source>LAB_JOIN_MEMBER</source>
        <translation>Join Now</translation>
    </message>
    <message>
        <source>LAB_EXPERIENCE</source>
        <translation>Experience now</translation>
    </message>
    <message>
        <source>LAB_NOT_GOOD_ENOUGH</source>
        <translation>Not long enough</translation>
    </message>
    <message>
        <source>LAB_TITLE_ACCOUNT_FAIL</source>
        <translation>Invalid Account or Password</translation>
    </message>
    <message>
        <source>LAB_NETWORK_OR_SERVER_UNRESPONSIVE</source>
        <translation>No Response from Network or Server</translation>
    </message>
    <message>
        <source>LAB_LOGIN_NOT_CONFIGURED</source>
        <translation>Log-in is not configured on this installation</translation>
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
        <translation>Restore Defaults</translation>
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
        <translation>Enable</translation>
    </message>
    <message>
        <source>LAB_KEYSTONE_CLOSE</source>
        <translation>The Keystone Correction function will be turned off after startup.</translation>
    </message>
    <message>
        <source>LAB_ETPZ_ FRAMING</source>
        <translation>Framing</translation>
    </message>
    <message>
        <source>LAB_ETPZ_MANUAL</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_EVERYONE</source>
        <translation>Adjust to fit everyone</translation>
    </message>
    <message>
        <source>LAB_ETPZ_AI_SPEECH</source>
        <translation>Adjust to fit speech</translation>
    </message>
    <message>
        <source>LAB_ETPZ_CUSTOM</source>
        <translation>Custom ePTZ Virtual Camera</translation>
    </message>
    <message>
        <source>LAB_ETPZ_REFRESH</source>
        <translation>Thumbnail Refresh</translation>
    </message>
    <message>
        <source>LAB_EPTZ_AI_DOWNLOAD</source>
        <translation>AI framing needs the AI model. Download the model file now.</translation>
    </message>
    <message>
        <source>LAB_SELECT_SERVER</source>
        <translation>Select Server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_GLOBAL</source>
        <translation>Global server</translation>
    </message>
    <message>
        <source>LAB_DOWNLINK_CHINA</source>
        <translation>China server</translation>
    </message>
    <message>
        <source>LAB_EFFECT_DOWNLOAD</source>
        <translation>Download Now</translation>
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
        <translation>Scene</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>ElfDialog</name>
    <message>
        <source>LAB_ELF_POPUP_SELECT_CONTEXT</source>
        <translation>Step 1. Select Use</translation>
    </message>
    <message>
        <source>LAB_ELF_POPUP_SELECT_VIDEO_SOURCE</source>
        <translation>Step 2. Select Video Source</translation>
    </message>
    <message>
        <source>LAB_IMG_LIVE_STREAM</source>
        <translation>Live stream</translation>
    </message>
    <message>
        <source>LAB_IMG_VIDEO_CALL</source>
        <translation>Video call</translation>
    </message>
    <message>
        <source>LAB_IMG_CONFERENCE_CALL</source>
        <translation>Conference call</translation>
    </message>
    <message>
        <source>LAB_ELF_IMG_CAST</source>
        <translation>Cast to computer</translation>
    </message>
    <message>
        <source>LAB_BTN_NEXT</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>LAB_TAB_LAYOUT</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>LAB_SOURCE</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>LAB_NONE</source>
        <translation>None</translation>
    </message>
    <message>
        <source>LAB_BTN_DONE</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>LAB_BTN_REFRESH</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>LAB_BACK</source>
        <translation>Back</translation>
    </message>
</context>
</TS>
