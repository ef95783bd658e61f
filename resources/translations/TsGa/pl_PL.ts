<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>gaWindow</name>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_GA_DES</source>
        <translation>Wysyłać anonimowe dane o użytkowaniu, aby pomóc ulepszyć Lumiscope?</translation>
    </message>
    <message>
        <source>LAB_CAM_SETTING_PRIVACY</source>
        <translation>Oświadczenie o ochronie prywatności</translation>
    </message>
</context>
<context>
    <name>uninstallWindow</name>
    <message>
        <source>LAB_MSG_TYPE_COMPLETE_UNINSTALL</source>
        <translation>Całkowicie usunąć Lumiscope z tego komputera?</translation>
    </message>
    <message>
        <source>LAB_OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>LAB_CANCEL</source>
        <translation>Anuluj</translation>
    </message>
</context>
</TS>
