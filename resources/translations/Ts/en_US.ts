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
</TS>
