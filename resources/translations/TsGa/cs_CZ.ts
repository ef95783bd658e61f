<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Odesílat anonymní údaje o používání a pomoci tak vylepšit Lumiscope?</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Prohlášení o ochraně osobních údajů</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>Úplně odebrat Lumiscope z tohoto počítače?</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Zrušit</translation>
    </message>
</context>
</TS>
