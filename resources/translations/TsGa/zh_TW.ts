<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>是否傳送匿名使用資料以協助改善 Lumiscope？</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>隱私權聲明</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>要從這台電腦完全移除 Lumiscope 嗎？</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>取消</translation>
    </message>
</context>
</TS>
