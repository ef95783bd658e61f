<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>是否发送匿名使用数据以帮助改进 Lumiscope？</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>隐私声明</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>要从这台电脑完全移除 Lumiscope 吗？</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>取消</translation>
    </message>
</context>
</TS>
