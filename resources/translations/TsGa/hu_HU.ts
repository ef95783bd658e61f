<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hu_HU">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Mégse</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Névtelen használati adatokat küld a Lumiscope fejlesztésének segítésére?</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Adatvédelmi nyilatkozat</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>Teljesen eltávolítja a Lumiscope programot?</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Mégse</translation>
    </message>
</context>
</TS>
